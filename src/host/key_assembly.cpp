#include "host/key_assembly.hpp"

#include <algorithm>

#include "terminal/key_decoder.hpp"

namespace veltrane {
namespace {

std::chrono::milliseconds sinceFirstByte(const KeyAssembly& assembly, HostClock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - assembly.arrivals.front());
}

void dropPending(KeyAssembly& assembly, std::size_t count) {
    count = std::min(count, assembly.pending.size());
    assembly.pending.erase(0, count);
    assembly.arrivals.erase(assembly.arrivals.begin(), assembly.arrivals.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

void addBytes(KeyAssembly& assembly, std::string_view bytes, HostClock::time_point now) {
    assembly.pending.append(bytes);
    assembly.arrivals.insert(assembly.arrivals.end(), bytes.size(), now);
}

void decodePending(KeyAssembly& assembly, HostClock::time_point now) {
    // The decoded bytes are dropped once at the end, not key by key: a paste
    // would otherwise move the rest of its bytes for every key.
    const std::string_view pending = assembly.pending;
    std::size_t decoded = 0;
    while (decoded < pending.size()) {
        // An answer to our own query, whole or the rest of one, is swallowed;
        // only an ESC can begin one.
        if (assembly.answer.inside || pending[decoded] == '\x1b') {
            if (assembly.answer.inside && assembly.arrivals[decoded] - assembly.answerByteAt > answerPieceGap)
                assembly.answer = {};
            const AnswerTake answer = takeAnswerBytes(assembly.answer, pending.substr(decoded));
            if (answer.part == AnswerPart::taken) {
                decoded += answer.consumed;
                assembly.answerByteAt = assembly.arrivals[decoded - 1];
                continue;
            }
            if (answer.part == AnswerPart::maybeStart && now - assembly.arrivals[decoded] < escapeSequenceTimeout) break;
        }
        // Most typed and pasted bytes are keys by themselves.
        if (const std::optional<Key> key = singleByteKey(static_cast<std::uint8_t>(pending[decoded]), assembly.lineFeedIsEnter)) {
            assembly.typeAhead.push_back(*key);
            ++decoded;
            continue;
        }
        // needMoreBytes comes only before the deadline: no bytes wait for ever.
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - assembly.arrivals[decoded]);
        const KeyDecoding decoding =
            decodeKey(pending.substr(decoded), since, assembly.described, assembly.lineFeedIsEnter);
        if (decoding.outcome == DecodeOutcome::needMoreBytes) break;
        if (decoding.outcome == DecodeOutcome::key) assembly.typeAhead.push_back(decoding.key);
        // Always move on by at least one byte, so no answer can stall the loop.
        decoded += std::max<std::size_t>(decoding.consumed, 1);
    }
    dropPending(assembly, decoded);
}

std::optional<HostClock::time_point> nextDecodeTime(const KeyAssembly& assembly, HostClock::time_point now) {
    if (assembly.pending.empty()) return std::nullopt;
    AnswerReading answer = assembly.answer;
    if (takeAnswerBytes(answer, assembly.pending).part == AnswerPart::maybeStart)
        return assembly.arrivals.front() + escapeSequenceTimeout;
    return assembly.arrivals.front() + decodeKey(assembly.pending, sinceFirstByte(assembly, now), assembly.described, assembly.lineFeedIsEnter).deadline;
}

void discardKeys(KeyAssembly& assembly) {
    assembly.pending.clear();
    assembly.arrivals.clear();
    assembly.typeAhead.clear();
    // An answer begun is still to end: its rest is not typed either.
}

}  // namespace veltrane
