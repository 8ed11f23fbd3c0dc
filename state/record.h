#pragma once
// The Applicant record: the program's whole state outside the console, one global
// instance that every scene reads and writes directly. Strings are code page 437 byte
// strings with a maximum length; assigning a longer value cuts it.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

template <std::size_t Capacity>
struct BoundedString {
  uint8_t Length = 0;
  std::array<char, Capacity> Bytes{};

  BoundedString& operator=(std::string_view value) {
    Length = static_cast<uint8_t>(value.size() < Capacity ? value.size() : Capacity);
    std::memcpy(Bytes.data(), value.data(), Length);
    return *this;
  }
  std::string_view View() const { return {Bytes.data(), Length}; }
  bool operator==(std::string_view other) const { return View() == other; }
};

using Answer = BoundedString<80>;

struct ApplicantRecord {
  BoundedString<3> DriveRoot;
  BoundedString<80> LastLine;
  BoundedString<255> Category;
  uint8_t InSubdirectory = 0;
  std::array<uint8_t, 4000> ScreenSnapshot{};
  const uint8_t* ScreenAddress = nullptr;
  BoundedString<255> HandleTag;
  std::array<Answer, 11> PersonalAnswers;
  std::array<Answer, 4> ArtistAnswers;
  std::array<Answer, 4> WriterAnswers;
  std::array<Answer, 4> MusicianAnswers;
  std::array<Answer, 3> CoderAnswers;
  std::array<Answer, 6> DistroAnswers;
  std::array<Answer, 3> ReasonLines;
  // "NO CARRIER" stands: a key wait that then lasts too long has no line left to drop.
  bool LineDropped = false;
};

// Arrays are indexed from 0 here: PersonalAnswers[3] holds the answer to question 4.
extern ApplicantRecord Applicant;

// Back to all zero, as before the first scene.
void ClearApplicantRecord();
