#pragma once
// The answers to everything the wizard asks, as one value, and the one routine that applies
// them to the tree with the wizard's checks and messages. The full-screen wizard fills the
// answers page by page, an answer file holds them, the line mode asks for them one at a
// time; all of them hand the answers to tAnswerApply.

#include <optional>
#include <string>
#include <vector>

#include "installtree/Ask.h"
#include "installtree/Errors.h"
#include "installtree/InstDataRoot.h"

struct tComponentAnswer {
  tNodeId Id;
  bool On = true;
};

struct tParamAnswer {
  tNodeId Id;
  std::string Value;
};

struct tAnswers {
  // Unset answers take what the wizard would show first (install.dat's defaults).
  std::optional<int> InstallType;            // 0 everything, 1 free, 2 custom
  std::vector<tComponentAnswer> Components;  // custom only; applied after the type's walk
  std::optional<char> Drive;                 // Win32
  std::optional<int> NameCase;               // Win32: 0 lower, 1 upper, 2 mixed
  std::optional<std::string> BaseDir;
  std::vector<tParamAnswer> Params;          // by node identifier, the base directory aside
  // The questions of the checks and the run. Unset: a person is asked where there is one,
  // otherwise the safe answer holds (no, except that a missing directory is created).
  std::optional<bool> UseExisting;    // "Directory ... exists. Use it?"
  std::optional<bool> CreateDir;      // "Directory ... does not exist. Create it?"
  std::optional<bool> AllowLowSpace;  // too little free space: install anyway?
  std::optional<bool> Overwrite;      // "File ... already exists. overwrite?"

  // The value answered for parameter `id`, or none.
  const std::string* Param(const tNodeId& id) const;
  // Sets (or replaces) the answer for parameter `id`.
  void SetParam(const tNodeId& id, const std::string& value);
  // Drops the answers for parameters that `params` does not hold.
  void KeepParams(const tParamList& params);
};

// The keys by which an answer file names each answer; messages use them too.
namespace answerkey {
inline const std::string kType = "Type";
inline const std::string kDrive = "Drive";
inline const std::string kNameCase = "NameCase";
inline const std::string kBaseDir = "BaseDir";
inline const std::string kUseExisting = "UseExisting";
inline const std::string kCreateDir = "CreateDir";
inline const std::string kAllowLowSpace = "AllowLowSpace";
inline const std::string kOverwrite = "Overwrite";
inline const std::string kInstallSection = "Install";
inline const std::string kComponentsSection = "Components";
inline const std::string kParamsSection = "Parameters";
// "[Components] id" and "[Parameters] id".
std::string Component(const tNodeId& id);
std::string Param(const tNodeId& id);
}  // namespace answerkey

// The words of the choices, in the order of their values.
extern const std::vector<std::string> kInstallTypeWords;  // everything, free, custom
extern const std::vector<std::string> kNameCaseWords;     // lower, upper, mixed

// An answer refused: which one (Key, as the answer file names it), its value, and why.
class eAnswerError : public eParamError {
 public:
  eAnswerError(std::string key, std::string value, const std::string& reason, int helpContext = 0)
      : eParamError(reason, helpContext), Key(std::move(key)), Value(std::move(value)) {}
  // "Key=Value: reason", control characters in caret form.
  std::string Text() const;
  std::string Key;
  std::string Value;
};

// Answers the questions that the answers cover. Those they leave open go to `person`
// when there is one, and a Yes to a question of the checks is kept in the answers, so it
// is not asked again; without a person the safe answer holds. Any other question goes to
// the person, or is answered Cancel.
class tAnswerAsk : public tAsk {
 public:
  tAnswerAsk(tAnswers& answers, tAsk* person) : Answers(answers), Person(person) {}
  tAnswer Ask(const std::string& text, tAskButtons buttons) override;
  tAnswer AskAbout(tQuestion question, const std::string& text, tAskButtons buttons) override;
  // The last answer came from a person, not from the answers or the safe default.
  bool PersonAnswered = false;

 private:
  tAnswers& Answers;
  tAsk* Person;
};

// Applies answers to the tree in the wizard's order with the wizard's checks, and writes
// nothing until Commit. Each step raises eAnswerError naming the answer it refuses; after a
// refusal the tree holds what the answers before it said.
class tAnswerApply {
 public:
  // `person` answers what the answers leave open; none gives the safe answers.
  tAnswerApply(tInstDataRoot& root, tAnswers& answers, tAsk* person = nullptr);

  // Every step below in order, up to the free space.
  void CheckAll();
  // The install type's selection walk (the wizard runs it on leaving the type page).
  void ApplyType();
  // The component answers on top of the type's selection; custom selection only.
  void ApplyComponents();
  // Win32: the drive and whether it has room for the selection.
  void ApplyDrive();
  // Win32: the case of created names.
  void ApplyNameCase();
  // The base directory: its name rules, and an existing directory used or a missing one
  // to be created (at Commit).
  void ApplyBaseDir();
  // Collects the parameter list (the base directory first); answers for parameters not in
  // it are refused.
  void CollectParams();
  // CollectParams, then every parameter after the base directory.
  void ApplyParams();
  // One parameter node's value, answered or its default, through its check.
  void ApplyParam(tInstData* node);
  // Linux: whether the installation directory's file system has room for the selection
  // (Win32 asks with the drive).
  void CheckSpace();
  // Creates the installation directory when it is missing. The only step that writes.
  void Commit();

  // The answers applied, as the steps leave them.
  tAnswers& Answers() { return Answers_; }
  // The parameter list of the last ApplyParams: the root first.
  const tParamList& Params() const { return Params_; }
  // The installation directory is still to be created by Commit.
  bool MustCreate() const { return MustCreate_; }

 private:
  tInstDataRoot& Root;
  tAnswers& Answers_;
  tAnswerAsk Asker;
  tParamList Params_;
  bool MustCreate_ = false;
};

// The visible nodes whose own state a selection consists of (selectable leaves, and
// selectable groups with nothing selectable below them), in the component list's order.
std::vector<tInstData*> SelectionItems(const tInstDataParent& group);
// The component answers that reproduce the tree's selection whatever the type's walk did.
std::vector<tComponentAnswer> SelectionAnswers(const tInstDataRoot& root);
