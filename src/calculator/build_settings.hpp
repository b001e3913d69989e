/*
 * Supplies the title and closing screens with their replaceable texts: a macro already defined by
 * the build wins over the default here, and the constants below hand the result on as C strings. A
 * replacement must therefore expand to a string literal.
 */
#pragma once
// Texts the screens show by role only. Set here, or from the build with
// -DVELTRANE_<NAME>="...".

#ifndef VELTRANE_CREDIT_LINE
#define VELTRANE_CREDIT_LINE "Written by the VELTRANE developers"
#endif
#ifndef VELTRANE_VERSION_LINE
#define VELTRANE_VERSION_LINE "Version 1.0   December 2026"
#endif
#ifndef VELTRANE_LICENCE_LINE
#define VELTRANE_LICENCE_LINE "Free software under the MIT licence"
#endif
#ifndef VELTRANE_ADDRESS_NAME
#define VELTRANE_ADDRESS_NAME "VELTRANE Software"
#endif
#ifndef VELTRANE_ADDRESS_STREET
#define VELTRANE_ADDRESS_STREET "100 Example Road"
#endif
#ifndef VELTRANE_ADDRESS_TOWN
#define VELTRANE_ADDRESS_TOWN "Sampletown, ST 00000"
#endif
#ifndef VELTRANE_CLOSING_SECOND_LINE
// This is the middle of a sentence: the closing screen prints it after "(unless you specify an"
// and before "with the stand-alone executable file.", so a replacement has to read on from one
// into the other.
#define VELTRANE_CLOSING_SECOND_LINE "older version preference) on disk as plain ASCII text files, along"
#endif

namespace veltrane::settings {
constexpr const char* creditLine = VELTRANE_CREDIT_LINE;
constexpr const char* versionLine = VELTRANE_VERSION_LINE;
constexpr const char* licenceLine = VELTRANE_LICENCE_LINE;
constexpr const char* addressName = VELTRANE_ADDRESS_NAME;
constexpr const char* addressStreet = VELTRANE_ADDRESS_STREET;
constexpr const char* addressTown = VELTRANE_ADDRESS_TOWN;
constexpr const char* closingSecondLine = VELTRANE_CLOSING_SECOND_LINE;
}  // namespace veltrane::settings
