// SPDX-License-Identifier: GPL-3.0-or-later
#include "SshServer.h"

// Where no sshd can be started for the tests (the Windows build under Wine):
// unavailable() says so, and whatever would use the server skips.

namespace {

QString NoSshd()
{
    return QStringLiteral("no sshd for the Windows build");
}

} // namespace

AccountHome::AccountHome() = default;

AccountHome::~AccountHome() = default;

bool AccountHome::putFile(const QString &, const QByteArray &, int) const
{
    return false;
}

SshServer::SshServer() = default;

SshServer::~SshServer() = default;

QString SshServer::unavailable()
{
    return NoSshd();
}

QString SshServer::start()
{
    return NoSshd();
}

QString SshServer::serverName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString SshServer::knownHostsLine() const
{
    return {};
}

bool SshServer::putFile(const QString &, const QByteArray &, int) const
{
    return false;
}

QString SshServer::log() const
{
    return {};
}
