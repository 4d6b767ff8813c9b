#pragma once

#include "DevBackend/BackendState.h"

#include <cstddef>
#include <string>

// What a hostile peer would hand the application, for measuring it by hand:
// development only, switched on by --hostile (or QIV_DEVBACKEND_HOSTILE=1).
namespace qiv::devbackend::hostile {

inline constexpr std::size_t records = 5000;
inline constexpr std::size_t ticketMessages = 300;

// Stands for an unpaired high surrogate in a text: the JSON writer cannot
// write one, so the reply's text gets the escape "\ud83d" in its place.
inline const std::string loneSurrogate = std::string("\x01\x02\x01", 3);
// The mark as the writer escapes it, and what replaces it.
inline constexpr const char* loneSurrogateWritten = "\\u0001\\u0002\\u0001";
inline constexpr const char* loneSurrogateEscape = "\\ud83d";

// A written reply with each stand-in mark made the escape it stands for. Only
// a backend running hostile writes replies through it: any other keeps what
// a user sent.
void writeLoneSurrogates(std::string& reply);

// A device's name of twelve pairs of colour emoji, each pair joined into one
// character found in no other name of the list: no cache of characters drawn
// before helps with the next row.
std::string uniqueEmojiName(std::size_t i);

// Thousands of FAQ entries, campaigns and notices, a country of thousands of
// servers each in a city of its own, and pages as long as the lists. Expects
// the fixtures read.
void seedContent(DevBackend::State& state);
// A new account's thousands of devices, each named in a dozen colour emoji
// unlike its neighbours' (but for the other hostile names; with
// `uniqueEmojiNames`, in twelve joined pairs each found nowhere else), and its tickets:
// 300 messages of more colour emoji than the client's bound keeps, keycaps,
// joined chains and a lone surrogate.
void seedAccount(DevBackend::State& state, Account& account);

}  // namespace qiv::devbackend::hostile
