#pragma once
// Soft-decision list decoding of one RS(15,7) codeword from the
// log-probabilities of the 16 values of each of its symbols: ordered
// statistics (the seven most reliable positions re-encoded, then changed one
// at a time to every value and two at a time to their second or third-best
// values, and on request deeper), the hard decision of the soft values and
// the block search's own hard reading decoded algebraically. Only codewords
// whose sync nibble is one the block can carry compete; the winner is the
// one with the largest log-likelihood.
#include <cstdint>

#include "modem/reed_solomon.h"

namespace veltrin {

struct CodewordChoice {
    bool found = false;  // some candidate carries an allowed sync nibble
    std::uint8_t word[kRsLength] = {};
    // With `raw` scores given: the candidate they rank first, and its score.
    double rawScore = -1e300;
    std::uint8_t rawWord[kRsLength] = {};
};

// logP[i]: the 16 scores of position i (log-probabilities or anything that
// adds up the same way). reading: the hard reading, one more candidate.
// syncMask: bit s set when sync nibble s is allowed. raw (optional): the
// log-probabilities the acceptance floor `floor` is measured in; with them
// the search also goes deeper (every value at two or three of the reliable
// positions) among the words that can still reach the floor, and reports
// the candidate they rank first.
CodewordChoice ListDecodeCodeword(const float* const logP[kRsLength], const std::uint8_t reading[kRsLength],
                                  unsigned syncMask, const float* const raw[kRsLength] = nullptr, double floor = 0.0);

}  // namespace veltrin
