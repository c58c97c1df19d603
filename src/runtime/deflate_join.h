// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <vector>

// Raw deflate streams made apart (on several threads, say) joined into one. A
// whole stream ends with a block marked as the last one, somewhere in its final
// bits; once that mark is cleared and the stream brought to a byte boundary,
// another stream can follow it, and a decoder reads both as one. Nothing but the
// blocks' structure is read: the stream is walked symbol by symbol, with no output.
namespace DeflateJoin {

// Makes a whole raw deflate stream one that another can follow: its last block
// is marked as not the last, and an empty stored block brings it to a byte
// boundary. False, with the stream as it was, when it is not one whole valid
// stream with nothing after its end.
bool openEnd(std::vector<uchar> &stream);

}  // namespace DeflateJoin
