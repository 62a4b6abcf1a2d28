#pragma once
// An action of the installation tree and the action that asks the user for a value. Each
// kind of action derives from these and overrides Install.

#include <functional>
#include <string>

#include "installtree/InstData.h"

class tInstDataLeaf : public tInstData {
 public:
  // Reads state, title, size and the two arguments.
  tInstDataLeaf(tLineFields& fields, std::string_view id);

  tSelectState GetState() const override;
  void SetState(tSelectState s) override;
  int CountTagged(tSelectStateSet set) const override;
  int CountItems(tSelectStateSet set) const override;
  int32_t SizeKiB() const override;
  // The common leaf step: one more item of the overall progress.
  void Install() override;
  // Counts this action among the run's failures.
  void MarkFailed() override;
  // An action that puts no files on the drive: its size field against that.
  void CheckProduct(tProductCheck& check) const override;

  int32_t OwnSizeKiB = 0;
  tNodeText Arg1;
  tNodeText Arg2;

 protected:
  // Adds "[id] " + what() to a plan; when the run would refuse the action, the reason instead.
  void AddPlanLine(std::vector<std::string>& lines, const std::function<std::string()>& what) const;
  // The action directory: installation directory and Arg2, each with a separator. Raises
  // eChildError when Arg2 would leave the installation directory.
  std::string ActionDir() const;
  // The action directory in the name case, checked not to lead out of the installation
  // directory through a symbolic link.
  std::string TargetDir() const;
  static inline const std::string kInstallationDirectory = "installation directory";
  // Raises eChildError when `name`, from install.dat or a list file, would leave the
  // directory it is taken below (`where` names that directory in the message).
  static void RequireBelow(const std::string& name, const std::string& where = kInstallationDirectory);
  // The message RequireBelow raises, or empty when the name is fine.
  static std::string NameProblem(const std::string& name, const std::string& where = kInstallationDirectory);
  // Raises eChildError when `path` leads out of the installation directory through a
  // symbolic link; answers the path to use, every link resolved.
  static std::string RequireInside(const std::string& path);
  // For the product check: a fault when RequireBelow would refuse the name.
  static void CheckBelow(tProductCheck& check, const std::string& name,
                         const std::string& where = kInstallationDirectory);
  // Mandatory and hidden actions follow their group: what they lack, the group lacks.
  bool FollowsGroup() const { return RawState() == ssMandatory || RawState() == ssHidden; }
};

class tInstDataParam : public tInstDataLeaf {
 public:
  // Reads the leaf fields and the prompt.
  tInstDataParam(tLineFields& fields, std::string_view id);

  std::string GetParamValue() const override { return Value; }
  void SetParamValue(const std::string& value) override;
  std::string GetParamPrompt() const override { return Prompt; }
  void CollectParams(tParamList& list) override;

  std::string Value;
  tNodeText Prompt;
};
