// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A version packed as major << 24 | minor << 16 | build (low 16 bits);
// PackVersion fails for major >= 128.
std::optional<int32_t> PackVersion(int major, int minor, int build);
QString VersionText(int32_t packed);
// The running kernel's version ("6.1.0"; on Windows its NT version), packed
// and as text; 0 where the system does not tell.
int32_t PackedKernelVersion();
QString KernelVersionText();
// The system as it names itself, with its release: "Linux 6.1.0-28-amd64".
QString SystemNameAndRelease();

// Version text framed as the flags say; AppVersionStrFor takes the version
// explicitly so the framing can be checked for other revisions.
QString AppVersionStr(int32_t flags);
QString AppVersionStrFor(int major, int minor, int revision, int32_t flags);
