// The analysis (-a): each pass on a small image, the guesses it must drop,
// and what the emitter writes of its findings.
#include <gtest/gtest.h>

#include "analysis.h"
#include "analysis_pass.h"
#include "helpers.h"

using namespace tamsil;
using namespace tamsiltest;

namespace {

struct Analysed {
    Findings findings;
    TraceResult trace;
    std::string source;
};

Analysed analyse(const Image &image, std::optional<std::uint32_t> start = std::nullopt,
                 const Annotations *annotations = nullptr) {
    GenerationOptions options;
    options.analyse = options.allVectors = options.keepGaps = true;
    Decoder decoder(image);
    Analysed a;
    a.trace = traceWithAnalysis(image, decoder, options, annotations, AddressFlags(), start, a.findings);
    FindingsIndex index(a.findings);
    a.source = SourceEmitter(image, decoder, a.trace, "\n", options, annotations, &index).emit();
    return a;
}

bool isCode(const Analysed &a, std::uint16_t address) { return a.trace.flags.has(address, AddressFlag::Code); }

// The image $E000-$FFFF: reset at $E000 running BRA *, then the bytes.
Image rom(const std::vector<Piece> &pieces) {
    std::vector<Piece> all = {{0xE000, {0x20, 0xFE}}, {0xFFFE, {0xE0, 0x00}}};
    all.insert(all.end(), pieces.begin(), pieces.end());
    return imageOf(all);
}

}  // namespace

TEST(Analysis, AddressTableOfCommandNames) {
    // 'A' word 'B' word 'C' word, each target an RTS; LDX #$E100 refers to it.
    Image image = rom({{0xE000, {0xCE, 0xE1, 0x00, 0x20, 0xFE}},
                       {0xE100, {'A', 0xE2, 0x00, 'B', 0xE2, 0x01, 'C', 0xE2, 0x02, 0x00}},
                       {0xE200, {0x39, 0x39, 0x39}}});
    Analysed a = analyse(image);
    for (std::uint16_t t : {0xE200, 0xE201, 0xE202}) EXPECT_TRUE(isCode(a, t)) << std::hex << t;
    EXPECT_EQ(a.findings.tableWords, (std::vector<std::uint16_t>{0xE101, 0xE104, 0xE107}));
    EXPECT_NE(a.source.find("* entry: address table at $E100\nLE200\tRTS"), std::string::npos) << a.source;
    EXPECT_NE(a.source.find("\tFCC\t'A'\n\tFDB\tLE200\n\tFCC\t'B'\n\tFDB\tLE201\n"), std::string::npos) << a.source;
}

TEST(Analysis, DropsGuessesThatDoNotHold) {
    struct Case {
        const char *what;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        // The third target is an undefined opcode: the run is too short.
        {"undefined opcode", {{0xE100, {0xE2, 0x00, 0xE2, 0x01, 0xE2, 0x02, 0xE2, 0x00}}, {0xE200, {0x39, 0x39, 0x41}}}},
        // A target in the middle of the traced LDX at $E000.
        {"middle of an instruction",
         {{0xE000, {0xCE, 0x12, 0x34, 0x20, 0xFE}}, {0xE100, {0xE0, 0x01, 0xE0, 0x01, 0xE0, 0x01, 0xE0, 0x01}}}},
        // Targets that run into TEST, the zero bytes of data.
        {"TEST", {{0xE100, {0xE2, 0x00, 0xE2, 0x00, 0xE2, 0x00, 0xE2, 0x00}}, {0xE200, {0x01, 0x00}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Analysed a = analyse(rom(c.pieces));
        EXPECT_TRUE(a.findings.tableWords.empty());
        EXPECT_FALSE(isCode(a, 0xE200));
    }
    // The info file's data range holds the targets.
    InfoFileParser parser;
    ASSERT_TRUE(parser.readText("t.info", "data E200-E2FF\n"));
    Annotations annotations = parser.take();
    Analysed a = analyse(rom({{0xE100, {0xE2, 0x00, 0xE2, 0x01, 0xE2, 0x02, 0xE2, 0x00}}, {0xE200, {0x39, 0x39, 0x39}}}),
                         std::nullopt, &annotations);
    EXPECT_FALSE(isCode(a, 0xE200));
}

// A screen of two hundred lines, each printed by a call with its text
// after it, through a routine that works before it pulls its return
// address (so only its run tells): every text is found, though the code
// after each is traced only once the text before it is known.
TEST(Analysis, ALongChainOfCallsWithText) {
    std::vector<std::uint8_t> screen;
    const int lines = 200;
    // "9" reads as RTS: the trace, not knowing the text, ends its path there.
    for (int i = 0; i < lines; i++) screen.insert(screen.end(), {0xBD, 0xE0, 0x10, '9', '9', 0x00});
    screen.insert(screen.end(), {0x20, 0xFE});
    // PRINT: LDAB #1 / PULX / LDAA 0,X / INX / TSTA / BNE back / JMP 0,X
    Image image = imageOf({{0xE000, {0x7E, 0xE1, 0x00}},
                           {0xE010, {0xC6, 0x01, 0x38, 0xA6, 0x00, 0x08, 0x4D, 0x26, 0xFA, 0x6E, 0x00}},
                           {0xE100, screen},
                           {0xFFFE, {0xE0, 0x00}}});
    Analysed a = analyse(image);
    EXPECT_EQ(a.findings.texts.size(), static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; i++) {
        const auto site = static_cast<std::uint16_t>(0xE100 + 6 * i);
        EXPECT_TRUE(isCode(a, site)) << std::hex << site;
        EXPECT_FALSE(isCode(a, static_cast<std::uint16_t>(site + 3))) << std::hex << site;
    }
    EXPECT_TRUE(isCode(a, static_cast<std::uint16_t>(0xE100 + 6 * lines)));
}

TEST(Analysis, TextAfterACallIsData) {
    // JSR PRINT / "Hi" 0 / RTS; PRINT: PULX, LDAA 0,X, INX, TSTA, BEQ, BRA, JMP 0,X.
    Image image = rom({{0xE000, {0xBD, 0xE1, 0x00, 'H', 'i', 0x00, 0x39}},
                       {0xE100, {0x38, 0xA6, 0x00, 0x08, 0x4D, 0x27, 0x02, 0x20, 0xF7, 0x6E, 0x00}}});
    Analysed a = analyse(image);
    ASSERT_EQ(a.findings.texts.size(), 1u);
    EXPECT_EQ(a.findings.texts[0].first, 0xE003);
    EXPECT_EQ(a.findings.texts[0].last, 0xE005);
    EXPECT_FALSE(isCode(a, 0xE003));
    EXPECT_TRUE(isCode(a, 0xE006));
    EXPECT_NE(a.source.find("\tFCC\t'Hi'\n\tFCB\t$00\n\tRTS"), std::string::npos) << a.source;
}

TEST(Analysis, HandlersInstalledAndPseudoVectors) {
    // LDD #$E200 / STD $00EC: the real-time interrupt's slot. The run of
    // reset stores it, and its finding stands over the rule's; after a
    // call through an unknown pointer (LDX $40 / JSR 0,X) no run gets
    // there, and the rule names it.
    const struct {
        std::vector<std::uint8_t> reset;
        const char *comment;
    } installs[] = {
        {{0xCC, 0xE2, 0x00, 0xDD, 0xEC, 0x20, 0xFE}, "* entry: stored into $00EC, the real-time interrupt pseudo-vector, by reset\nLE200"},
        {{0xDE, 0x40, 0xAD, 0x00, 0xCC, 0xE2, 0x00, 0xDD, 0xEC, 0x20, 0xFE},
         "* entry: address stored into the real-time interrupt pseudo-vector at $E004\nLE200"},
    };
    for (const auto &install : installs) {
        Analysed a = analyse(rom({{0xE000, install.reset}, {0xE200, {0x3B}}}));
        EXPECT_TRUE(isCode(a, 0xE200));
        EXPECT_NE(a.source.find(install.comment), std::string::npos) << a.source;
        EXPECT_EQ(a.source.find("* entry", a.source.find("* entry") + 1), std::string::npos) << a.source;
    }
    // A program in internal RAM with a JMP in the SCI slot.
    Image ram = imageOf({{0x0000, {0x20, 0xFE}}, {0x0010, {0x3B}}, {0x00C4, {0x7E, 0x00, 0x10}}});
    Analysed b = analyse(ram);
    EXPECT_TRUE(isCode(b, 0x00C4));
    EXPECT_TRUE(isCode(b, 0x0010));
    EXPECT_NE(b.source.find("* entry: SCI pseudo-vector\n"), std::string::npos) << b.source;
}

// Every entry a rule finds is run forward too: a command handler that a
// computed jump's table names (its index unknown, so the run of reset
// stops there) installs a routine into a RAM JMP slot at $0100.
TEST(Analysis, EntriesOfTheRulesRunForward) {
    // LDX #$E100 / LDAB $40 / ABX / LDX 0,X / JMP 0,X; the words $E200, $E210.
    // $E200: LDAA #$7E / STAA $0100 / LDD #$E300 / STD $0101 / RTS.
    Analysed a = analyse(rom({{0xE000, {0xCE, 0xE1, 0x00, 0xD6, 0x40, 0x3A, 0xEE, 0x00, 0x6E, 0x00}},
                              {0xE100, {0xE2, 0x00, 0xE2, 0x10}},
                              {0xE200, {0x86, 0x7E, 0xB7, 0x01, 0x00, 0xCC, 0xE3, 0x00, 0xFD, 0x01, 0x01, 0x39}},
                              {0xE210, {0x39}},
                              {0xE300, {0x39}}}));
    EXPECT_TRUE(isCode(a, 0xE200)) << a.source;
    EXPECT_TRUE(isCode(a, 0xE300)) << a.source;
    EXPECT_NE(a.source.find("* entry: stored into $0101 by the code at $E200\nLE300"), std::string::npos) << a.source;
}

TEST(Analysis, ComputedJumpJumpTableAndStartRecord) {
    // LDX #$E100 / LDX 0,X / JMP 0,X, and two words there.
    Analysed a = analyse(rom({{0xE000, {0xCE, 0xE1, 0x00, 0xEE, 0x00, 0x6E, 0x00}},
                              {0xE100, {0xE2, 0x00, 0xE2, 0x01}},
                              {0xE200, {0x39, 0x39}}}));
    EXPECT_TRUE(isCode(a, 0xE200));
    EXPECT_TRUE(isCode(a, 0xE201));
    // LDY #$E100 / LDX 0,Y / JSR 0,X: the table read through the other register.
    Analysed y = analyse(rom({{0xE000, {0x18, 0xCE, 0xE1, 0x00, 0xCD, 0xEE, 0x00, 0xAD, 0x00, 0x20, 0xFE}},
                              {0xE100, {0xE2, 0x00, 0xE2, 0x01}},
                              {0xE200, {0x39, 0x39}}}));
    EXPECT_TRUE(isCode(y, 0xE200)) << y.source;
    EXPECT_TRUE(isCode(y, 0xE201)) << y.source;
    // An EPROM at $D000 that begins with a JMP out of it and a JMP table.
    Analysed b = analyse(imageOf({{0xD000, {0x7E, 0xE0, 0x00, 0x7E, 0xD0, 0x0C, 0x7E, 0xD0, 0x0D, 0x7E, 0xD0, 0x0E,
                                            0x39, 0x39, 0x39}}}));
    for (std::uint16_t t : {0xD003, 0xD006, 0xD009, 0xD00C, 0xD00D, 0xD00E}) EXPECT_TRUE(isCode(b, t)) << std::hex << t;
    // Data first, the code at the end record's address.
    Analysed c = analyse(imageOf({{0x2000, {0x00, 0x01, 0x02, 0x39}}}), 0x2003);
    EXPECT_FALSE(isCode(c, 0x2000));
    EXPECT_TRUE(isCode(c, 0x2003));
    EXPECT_NE(c.source.find("* entry: start address of the end record\n"), std::string::npos) << c.source;
}

TEST(Analysis, RoutineAfterThePathEnd) {
    // After the RTS at $E002: LDAA $10 / STAA $11 / LDAB #1 / ABA / INCA /
    // DECB / STAB $12 / TSTA / BNE / RTS: a routine nothing calls.
    const std::vector<std::uint8_t> routine = {0x96, 0x10, 0x97, 0x11, 0xC6, 0x01, 0x1B, 0x4C,
                                               0x5A, 0xD7, 0x12, 0x4D, 0x26, 0xF2, 0x39};
    std::vector<std::uint8_t> code = {0x8D, 0x00, 0x39};  // BSR to the RTS: the path ends at $E002
    code.insert(code.end(), routine.begin(), routine.end());
    Analysed a = analyse(rom({{0xE000, code}}));
    EXPECT_TRUE(isCode(a, 0xE003));
    EXPECT_TRUE(isCode(a, 0xE011));
    EXPECT_NE(a.source.find("* entry: instructions after the end of the path at $E002\nLE003"), std::string::npos)
        << a.source;
    // IDIV / RTS, too short alone, then the routine: both are taken.
    std::vector<std::uint8_t> library = {0x8D, 0x00, 0x39, 0x02, 0x39};
    library.insert(library.end(), routine.begin(), routine.end());
    Analysed l = analyse(rom({{0xE000, library}}));
    EXPECT_TRUE(isCode(l, 0xE003)) << l.source;
    EXPECT_TRUE(isCode(l, 0xE005)) << l.source;
    // Text decodes well ("0123456789": TSX INS PULA ... PULX RTS), and so do
    // tables of small numbers; neither is taken.
    const std::vector<std::vector<std::uint8_t>> data = {
        {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B'},
        {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0C, 0x39},
    };
    for (const auto &bytes : data) {
        std::vector<std::uint8_t> image = {0x8D, 0x00, 0x39};
        image.insert(image.end(), bytes.begin(), bytes.end());
        Analysed b = analyse(rom({{0xE000, image}}));
        EXPECT_FALSE(isCode(b, 0xE003)) << b.source;
    }
}

TEST(Analysis, WhichStoredImmediatesArePointers) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> code;  // at $E000, then BRA *
        bool taken;
    };
    const Case cases[] = {
        {"a word the code jumps through", {0xCC, 0xE2, 0x00, 0xFD, 0x01, 0x50, 0xFE, 0x01, 0x50, 0xAD, 0x00}, true},
        {"a round number stored elsewhere", {0xCC, 0xE2, 0x00, 0xFD, 0x01, 0x50}, false},
        {"another number stored elsewhere", {0xCC, 0xE2, 0x01, 0xFD, 0x01, 0x50}, true},
        {"pushed as a return address", {0xCE, 0xE2, 0x00, 0x3C}, true},
        {"loaded and used as a pointer to data", {0xCE, 0xE2, 0x00, 0xA6, 0x00}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> code = c.code;
        code.push_back(0x20);
        code.push_back(0xFE);
        // At $E200 and $E201: LDAA #1 / RTS, code whichever is taken.
        Analysed a = analyse(rom({{0xE000, code}, {0xE200, {0x86, 0x01, 0x39}}}));
        EXPECT_EQ(isCode(a, 0xE200) || isCode(a, 0xE201), c.taken) << a.source;
    }
    // LDD #$0040 / STD: a number of the zero page, not a pointer to $0040.
    Analysed zero = analyse(imageOf({{0x0000, {0x00}}, {0x0040, {0x39}}, {0x0100, {0xCC, 0x00, 0x40, 0xDD, 0x80, 0x20, 0xFE}}}),
                            0x0100);
    EXPECT_TRUE(isCode(zero, 0x0100));
    EXPECT_FALSE(isCode(zero, 0x0040)) << zero.source;
}

TEST(Analysis, TablesOfRecords) {
    // Names after their length byte: 2 'GO' word, 3 'SET' word, 4 'DUMP' word.
    Analysed a = analyse(rom({{0xE000, {0xCE, 0xE0, 0xFF, 0x20, 0xFE}},
                              {0xE0FF, {2, 'G', 'O', 0xE2, 0x00, 3, 'S', 'E', 'T', 0xE2, 0x01, 4, 'D', 'U', 'M', 'P',
                                        0xE2, 0x02, 0x00}},
                              {0xE200, {0x39, 0x39, 0x39, 0x39}}}));
    EXPECT_EQ(a.findings.tableWords, (std::vector<std::uint16_t>{0xE102, 0xE108, 0xE10F}));
    // Key codes and words: not text between the words, so three are too few,
    // four are enough.
    Analysed three = analyse(rom({{0xE000, {0xCE, 0xE1, 0x00, 0x20, 0xFE}},
                                  {0xE100, {0x0D, 0xE2, 0x00, 0x08, 0xE2, 0x01, 0x7F, 0xE2, 0x02, 0x00}},
                                  {0xE200, {0x39, 0x39, 0x39, 0x39}}}));
    EXPECT_TRUE(three.findings.tableWords.empty());
    Analysed four = analyse(rom({{0xE000, {0xCE, 0xE1, 0x00, 0x20, 0xFE}},
                                 {0xE100, {0x0D, 0xE2, 0x00, 0x08, 0xE2, 0x01, 0x7F, 0xE2, 0x02, 0x18, 0xE2, 0x03, 0x00}},
                                 {0xE200, {0x39, 0x39, 0x39, 0x39}}}));
    EXPECT_EQ(four.findings.tableWords, (std::vector<std::uint16_t>{0xE101, 0xE104, 0xE107, 0xE10A}));
    // Structures of compiled C: the address of a name, the routine, a flag.
    // The names' addresses tell the records; a word that points at no text
    // in their place does not.
    for (bool names : {true, false}) {
        SCOPED_TRACE(names ? "names" : "other words");
        const std::uint8_t n = names ? 0xE3 : 0x12;
        Analysed c = analyse(rom({{0xE000, {0xCE, 0xE1, 0x00, 0x20, 0xFE}},
                                  {0xE100, {n, 0x00, 0xE2, 0x00, 1, n, 0x03, 0xE2, 0x01, 0, n, 0x07, 0xE2, 0x02, 1,
                                            n, 0x0C, 0xE2, 0x03, 0, 0x00, 0x00}},
                                  {0xE200, {0x39, 0x39, 0x39, 0x39}},
                                  {0xE300, {'g', 'o', 0, 's', 'e', 't', 0, 'd', 'u', 'm', 'p', 0, 'h', 'e', 'l', 'p', 0}}}));
        EXPECT_EQ(c.findings.tableWords, names ? (std::vector<std::uint16_t>{0xE102, 0xE107, 0xE10C, 0xE111})
                                               : std::vector<std::uint16_t>{});
    }
}

TEST(Analysis, AWordOfATableThatPointsAtATextIsNoCodePointer) {
    // LDX #$E100; four words, the third the address of "PID output" and a
    // zero, which decodes as NEGB ROLA LSRA BRA to an RTS.
    std::vector<std::uint8_t> text = {'P', 'I', 'D', ' ', 'o', 'u', 't', 'p', 'u', 't', 0};
    Analysed a = analyse(rom({{0xE000, {0xCE, 0xE1, 0x00, 0x20, 0xFE}},
                              {0xE100, {0xE2, 0x00, 0xE2, 0x01, 0xE3, 0x00, 0xE2, 0x02}},
                              {0xE200, {0x39, 0x39, 0x39}},
                              {0xE300, text},
                              {0xE374, {0x39}}}));
    EXPECT_FALSE(isCode(a, 0xE300)) << a.source;
}

TEST(Analysis, CallsThatNeverReturn) {
    // JSR $E100 / FCB 3 / BRA *; at $E100: PULX / LDAA 0,X / BRA *, a stop
    // that never comes back: the byte after the call is data.
    Analysed stop = analyse(rom({{0xE000, {0xBD, 0xE1, 0x00, 0x03, 0x20, 0xFE}}, {0xE100, {0x38, 0xA6, 0x00, 0x20, 0xFE}}}));
    EXPECT_FALSE(isCode(stop, 0xE003)) << stop.source;
    EXPECT_EQ(stop.findings.noReturn, (std::vector<std::uint16_t>{0xE100}));
    EXPECT_NE(stop.source.find("* never returns: the bytes after its calls are not followed\nLE100"), std::string::npos)
        << stop.source;
    // The same routine ending in a jump to one that returns comes back.
    Analysed back = analyse(rom({{0xE000, {0xBD, 0xE1, 0x00, 0x01, 0x20, 0xFE}},
                                 {0xE100, {0x38, 0xA6, 0x00, 0x7E, 0xE2, 0x00}},
                                 {0xE200, {0x3C, 0x39}}}));
    EXPECT_TRUE(isCode(back, 0xE003)) << back.source;
    EXPECT_TRUE(back.findings.noReturn.empty());
}

// The round takes what each pass gives: the first entry of an address
// counts, unless a later one was found by running the code and the first
// was not; what is known of calls is asked by address.
TEST(AnalysisRound, TakesWhatThePassesFound) {
    const struct {
        EntryReason first, then, kept;
    } entries[] = {
        {EntryReason::CodePointer, EntryReason::StoredByRun, EntryReason::StoredByRun},
        {EntryReason::ComputedJump, EntryReason::JumpedByRun, EntryReason::JumpedByRun},
        {EntryReason::AddressTable, EntryReason::AfterCallData, EntryReason::AfterCallData},
        {EntryReason::StoredByRun, EntryReason::CodePointer, EntryReason::StoredByRun},
        {EntryReason::JumpedByRun, EntryReason::CopiedByRun, EntryReason::JumpedByRun},
        {EntryReason::AddressTable, EntryReason::JumpTable, EntryReason::AddressTable},
    };
    TraceResult trace;
    for (const auto &row : entries) {
        Findings before;
        before.entries.push_back(FoundEntry{0xE100, row.first, 0xE000});
        AnalysisRound round(trace, before);
        Findings found;
        found.entries.push_back(FoundEntry{0xE100, row.then, 0xE010});
        found.entries.push_back(FoundEntry{0xE200, row.then, 0xE010});
        round.take(found);
        const Findings all = round.release();
        ASSERT_EQ(all.entries.size(), 2u);
        EXPECT_EQ(all.entries[0].reason, row.kept) << static_cast<int>(row.first) << " " << static_cast<int>(row.then);
        EXPECT_EQ(all.entries[0].source, row.kept == row.first ? 0xE000 : 0xE010);
        EXPECT_EQ(all.entries[1].address, 0xE200);
    }

    Findings before;
    before.noReturn.push_back(0xE300);
    before.calls.push_back(FoundCall{0xE400, CallFact::ReadsItsText});
    AnalysisRound round(trace, before);
    Findings found;
    found.calls = {{0xE500, CallFact::ReturnsPastItsCall}, {0xE600, CallFact::ReturnsToItsCall},
                   {0xE010, CallFact::DecidedByItsRun}, {0xE500, CallFact::ReturnsPastItsCall}};
    round.take(found);
    EXPECT_FALSE(round.readingChanged());
    // A call of these does not come back to the byte after it.
    for (std::uint16_t r : {0xE300, 0xE400, 0xE500}) EXPECT_TRUE(round.callEnds(r)) << std::hex << r;
    for (std::uint16_t r : {0xE600, 0xE010, 0xE700}) EXPECT_FALSE(round.callEnds(r)) << std::hex << r;
    EXPECT_TRUE(round.seenReturning(0xE500));
    EXPECT_TRUE(round.seenReturning(0xE600));
    EXPECT_FALSE(round.seenReturning(0xE400));
    EXPECT_TRUE(round.decidedByItsRun(0xE010));
    EXPECT_FALSE(round.decidedByItsRun(0xE500));
    EXPECT_EQ(round.findings().calls.size(), 4u);  // each fact once
    Findings text;
    text.texts.push_back(FoundRange{0xE003, 0xE005});
    text.noReturn = {0xE300};
    round.take(text);
    EXPECT_TRUE(round.readingChanged());
    EXPECT_EQ(round.findings().noReturn.size(), 1u);
}
