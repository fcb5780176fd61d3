// What the operator is told of what a save or a restore did to each port: done wholly,
// in part (which values) or not at all (and why), or the rights that stopped it.
#pragma once

#include <string>
#include <vector>

#include "store/key_changes.h"
#include "texts/texts.h"

// The texts of the operator's messages about what was done to the ports.
struct DoneWords {
  texts::TextId done;            // "Port %1 was saved."
  texts::TextId done_in_part;    // "Port %1 was saved in part: %2; %3." (written; not)
  texts::TextId not_done;        // "Port %1 was not saved: %2." (why)
  texts::TextId unchanged;       // a port that needed nothing: "Port %1 was saved."
  texts::TextId right_missing;   // "Nothing was saved: a right is missing."
  texts::TextId rights_missing;  // "Nothing was saved: these rights are missing."
};

// What the operator is told when the changes did not all go through: the rights missing
// ("Nothing was saved: these rights are missing." and a line per port), or a line for
// each port, done wholly, in part (which values) or not at all (and why): "Port 3 was
// saved.", "Port 5 was saved in part: ...", "Port 7 was not saved: ...", in the words of
// `words` (`removal_words` for a port that the operator removed). Empty when all went
// through; a backup that could not be written is the caller's to tell.
std::string DescribeResult(const ChangeResult& result, const DoneWords& words,
                           const DoneWords& removal_words);

// "3", "3 and 7", "3, 5 and 7".
std::string PortNumberList(const std::vector<int>& ports);
