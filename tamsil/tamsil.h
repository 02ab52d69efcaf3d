// tamsil: a tracing disassembler for the MC68HC11 that turns an S-record
// file or a raw binary into orvek source text.  The Driver is one run of the program: it
// takes the command line, writes the console and the output file, and owns
// the stages (loader, tracer, emitter) for the length of the run.  It never
// decodes or formats an instruction itself.  All state of a run lives in
// its objects, so several runs can share a process.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "address_flags.h"
#include "entry_points.h"
#include "generation_options.h"
#include "image.h"
#include "info_file.h"
#include "messages.h"
#include "output_file.h"
#include "srecord_loader.h"

namespace tamsil {

class SourceEmitter;
class ExtendedWriter;
class Decoder;
struct Findings;
struct TraceResult;

// The options, whatever letter case selects them.
enum class Option { ToFile, KeepGaps, AllVectors, Analyse, Extended, Binary, StartAddress, InfoFile };

class Driver {
public:
    // Runs the program with the arguments after the program name; out is
    // the console, err receives write-error reports.  Returns the exit status.
    int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

    // Reads the address of an option: one to four hex digits after the
    // option letter ("-s", "-b"); false otherwise.
    static bool parseOptionAddress(const std::string &token, std::uint16_t &address);

private:
    struct Fatal {
        int status;
    };

    // Sets the input from the arguments and gives the others, the options,
    // in their order.
    std::vector<std::string> arrangeArguments(const std::vector<std::string> &args);
    // The options in their order; -s addresses are marked as labels, and
    // every argument or letter that is not read is named on standard error.
    void readOptions(const std::vector<std::string> &options, AddressFlags &startAddresses);
    void readOption(const std::string &arg, AddressFlags &startAddresses);
    void sayLettersIgnored(const std::string &arg);
    void sayIgnored(const std::string &arg, const std::string *previous);
    void readResponseFile(const std::string &name, AddressFlags &startAddresses);
    void addStartAddress(const std::string &token, AddressFlags &startAddresses);
    int generate(const std::vector<std::string> &args, const std::vector<std::string> &options);
    // -f: says the file names and opens the .ASM file; false when it cannot.
    bool openOutputFile(const std::string &argument, hc11::OutputFile &file);
    // -b: the load address of a raw binary, none for the top of memory.
    void readBinaryOption(const std::string &token);
    // Loads the S-record or Intel HEX file of the argument; false, said,
    // when it cannot.
    bool load(const std::string &argument, Image &image);
    bool fatal(Message message, std::string_view parameter = {}, std::string_view second = {});
    static std::string recordFault(const RecordFault &fault);
    // -b: loads the argument, named as given, as a raw binary; false, said,
    // when it cannot.
    bool loadBinary(const std::string &argument, Image &image);
    // -i: reads the info files in their order; entries are marked as
    // labels.  An error is said and ends the run.
    void readInfoFiles(AddressFlags &startAddresses);
    // The folders of the shipped info files: share/tamsil/ beside the
    // executable's bin/, and the source tree's when it runs from the build.
    static std::vector<std::string> sharedInfoFolders();
    // Writes the source to the .ASM file or the console as the emitter
    // makes it; the exit status.
    template <class Writer>
    int writeSource(Writer &writer, hc11::OutputFile &file);
    // -x: the extended source of the trace, with the facts of the run.
    int writeExtended(const Image &image, const Decoder &decoder, const TraceResult &trace,
                      const Annotations *annotations, const std::string &argument, hc11::OutputFile &file);
    // -a with -x: the findings of the analysis become facts of the run.
    void takeFindings(const Findings &findings);

    std::ostream *console_ = nullptr;  // banner and messages
    std::ostream *output_ = nullptr;   // the source, without -f
    std::ostream *errors_ = nullptr;
    bool toFile_ = false;  // -f: source to the .ASM file
    bool binary_ = false;  // -b: the input is a raw binary
    std::optional<std::uint16_t> binaryOrigin_;  // -bXXXX; none: ending at $FFFF
    GenerationOptions options_;  // -g, -v, -a, -x
    RunFacts facts_;             // the -s and info file entries, for -x
    std::vector<std::string> infoFiles_;  // -i, in their order
    Annotations annotations_;
    std::string input_;  // the argument that names the input
    std::optional<std::uint32_t> startAddress_;  // of the input's end record
    std::string outputName_;
};

}  // namespace tamsil
