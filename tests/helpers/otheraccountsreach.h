#pragma once

#include <QString>

// Whether a program run as another account (not root, not the file's owner or group) can
// reach a file: every folder on its path open for others to enter, and the file open for
// others to read. A test that runs programs as such an account copies what they need into
// folders of its own; this names what still bars the way (a checkout, build tree or
// temporary folder that only root enters), so that the test says why it cannot run.
namespace otheraccountsreach {

// Empty when others can read the file; else which folder or file bars them, and its mode.
QString barrierTo(const QString &path);

} // namespace otheraccountsreach
