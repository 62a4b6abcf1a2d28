#pragma once
// Answer files: the answers of an installation as an INI file, read with tIniFile and
// written whole. Sections [Install] (type, drive, name case, base directory and the
// questions), [Components] (identifier=yes|no) and [Parameters] (identifier=value).

#include <string>
#include <vector>

#include "installtree/Answers.h"

// Reads the answer file at engine path `path` into `answers`. Every fault found is one
// text, "Key=Value: reason" or about the file or a line; none means the file is good in
// form (what the answers mean for the tree is tAnswerApply's to check). Unknown sections
// and keys are faults.
std::vector<std::string> ReadAnswerFile(const std::string& path, tAnswers& answers);

// The answer file for `answers`, with each component's title and each parameter's prompt
// from `root` as a comment above it.
std::vector<std::string> AnswerFileLines(const tAnswers& answers, const tInstDataRoot& root);

// Writes the answer file whole (beside, then renamed). False with `error` set.
bool WriteAnswerFile(const std::string& path, const tAnswers& answers, const tInstDataRoot& root, std::string& error);

// The longest value an answer may have: what the wizard's input lines take.
constexpr std::size_t kMaxAnswerLength = 80;
