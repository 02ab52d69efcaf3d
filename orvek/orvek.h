// The run of orvek from a command line: takes the arguments (or the answers
// to its prompts), reads the source file, creates the object and listing
// files, has the assembler do both passes, and gives the exit code. All the
// console traffic of a run goes through the streams it is given; with -e
// the messages also go to the error stream as FILE:LINE lines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "assembler.h"
#include "output_file.h"
#include "text_output.h"

namespace orvek {

class Orvek {
public:
    // Prompts are read from `in`; the console is `out`; the out-of-memory and
    // write-failure messages go to `errors`.
    Orvek(std::istream &in, std::ostream &out, std::ostream &errors);

    // Runs the assembler on the arguments that follow the program name.
    ExitCode run(const std::vector<std::string> &args);

private:
    ExitCode drive(const std::vector<std::string> &args);
    bool readAnswer(std::string &answer);
    bool askSourceName();
    // `source` is the argument that names the source file.
    ExitCode readOptions(const std::vector<std::string> &args, std::size_t source, AssemblerOptions &options);
    bool readLongOption(const std::string &arg, AssemblerOptions &options);
    void warnOnlyFirstLetter(const std::string &arg);
    // A line for standard error; it never changes what the run writes elsewhere.
    void warn(const std::string &text) { editor_.write(text); }
    void listSources();
    void showOptionSummary();
    void say(const std::string &text) { console_.write(text); }
    // A message that ends the run: on the console, and with -e also on
    // standard error as "orvek: MESSAGE", where an editor or a script sees it.
    void fatal(const std::string &text) {
        say(text);
        if (editorMessages_) warn(console::PROGRAM_PREFIX + text);
    }
    bool readSource(FileText &text);
    bool createOutput(hc11::OutputFile &file, std::string &name, const std::string &chosen, const char *extension,
                      const char *shown, const char *kind);
    // After the passes: false, with its message, when an output file would
    // replace a file the source included.
    bool refuseIncludedOutputs(const SourceReader &source);
    // Closes the output files and, when the run is complete and every write
    // succeeded, puts them in place; otherwise removes them.
    bool closeFiles(bool complete);

    bool editorMessages_ = false;   // -e
    std::istream &in_;
    std::ostream &errors_;
    WriteFailure writeFailure_;
    std::string sourceName_, objectName_, listingName_;
    std::string objectChosen_, listingChosen_;   // --object=, --listing=
    std::vector<std::string> includeFolders_;   // -I, in order
    hc11::OutputFile objectFile_, listingFile_;
    TextOutput console_, listing_, object_, editor_;
};

}  // namespace orvek
