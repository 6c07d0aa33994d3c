#pragma once
// What cmd must read from the merge script's lines, as tokens of a batch
// line (see BatchLineReference.h).
#include "BatchLineReference.h"

#include <string>
#include <vector>

namespace orvalen::fuzz {

// The words that follow the output path of a group command: a failing
// command keeps its console open at "|| pause".
inline const std::vector<BatchToken> kWordsAfterPaths = {{BatchToken::Operator, u"||"}, BareWord(u"pause")};

// "{cur_dir}\ffmpeg.exe" -f concat -safe 0 -i "{tmp_dir}\qv_{group}.txt" -c copy "{target}\{group}.mp4"
// with every text as it is, before percent signs are doubled.
inline std::vector<BatchToken> ExpectedGroupCommand(const std::u16string& cur_dir, const std::u16string& tmp_dir,
                                                    const std::u16string& group, const std::u16string& target) {
    std::vector<BatchToken> tokens{QuotedWord(cur_dir + u"\\ffmpeg.exe"),
                                   BareWord(u"-f"),
                                   BareWord(u"concat"),
                                   BareWord(u"-safe"),
                                   BareWord(u"0"),
                                   BareWord(u"-i"),
                                   QuotedWord(tmp_dir + u"\\qv_" + group + u".txt"),
                                   BareWord(u"-c"),
                                   BareWord(u"copy"),
                                   QuotedWord(target + u"\\" + group + u".mp4")};
    tokens.insert(tokens.end(), kWordsAfterPaths.begin(), kWordsAfterPaths.end());
    return tokens;
}

// del "{tmp_dir}\qv_*.txt"
inline std::vector<BatchToken> ExpectedCleanupLine(const std::u16string& tmp_dir) {
    return {BareWord(u"del"), QuotedWord(tmp_dir + u"\\qv_*.txt")};
}

} // namespace orvalen::fuzz
