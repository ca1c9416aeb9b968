// One running program per profile: a later launch hands its links to the running one and
// ends. The Linux form uses a name on the session bus; a Windows sibling uses its own means.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace veko::shell::platform {

enum class InstanceRole {
  primary,      // this process runs the program and receives later launches' links
  handed_over,  // another instance runs it and has this launch's links: exit 0
  alone,        // no way to find another instance (no session bus): run anyway
};

// The name the instances of one profile (data folder) meet under; distinct folders, distinct
// programs, as they share no files.
std::string instance_name(const std::string& identifier, const std::string& data_dir);

// Called on the main loop of the primary with the links of a later launch (possibly none: a
// plain second launch only brings the window forward).
using OpenHandler = std::function<void(std::vector<std::string> links)>;

InstanceRole claim_single_instance(const std::string& name, const std::vector<std::string>& links, OpenHandler on_open);

}  // namespace veko::shell::platform
