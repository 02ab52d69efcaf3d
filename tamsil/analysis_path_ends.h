// A pass of the analysis (analysis.h): the search for routines right after
// the end of a path.  Takes the image, the decoder, the trace of the round
// and the trial decoding with its map of the round; gives the entries it
// found, each with the last instruction of the path that ends before it.
// Every guess holds in a trial first (and is then code in the map).
#pragma once

#include <vector>

#include "decoder.h"
#include "findings.h"
#include "image.h"
#include "tracer.h"
#include "trial_decoding.h"

namespace tamsil {

class PathEndSearch {
public:
    PathEndSearch(const Image &image, const Decoder &decoder, const TraceResult &trace, TrialDecoding &trials)
        : image_(image), decoder_(decoder), trace_(trace), trials_(trials) {}

    std::vector<FoundEntry> run();

private:
    const Image &image_;
    const Decoder &decoder_;
    const TraceResult &trace_;
    TrialDecoding &trials_;
};

}  // namespace tamsil
