// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingNames.h"

#include "DnsProviders.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "MailMessage.h"
#include "Printable.h"
#include "ServerName.h"
#include "SettingKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The texts' context for the translation.
struct SettingText
{
    Q_DECLARE_TR_FUNCTIONS(SettingNames)
};

constexpr int PasswordField = 3;
constexpr int WrapperField = 4;
constexpr int IntervalField = 6;

// The seven FTP fields and the four invitation fields, in stored order.
const QStringList kFtpNames = {QStringLiteral("server"),  QStringLiteral("directory"),
                               QStringLiteral("user"),    QStringLiteral("password"),
                               QStringLiteral("wrapper"), QStringLiteral("remote-name"),
                               QStringLiteral("interval")};
const QStringList kInviteNames = {
    QStringLiteral("invite-sender"), QStringLiteral("invite-password"),
    QStringLiteral("invite-recipients"), QStringLiteral("invite-message")};
const QString kSmtpName = QStringLiteral("invite-smtp");
const QStringList kAdvancedNames = {QStringLiteral("notifications"), QStringLiteral("hook"),
                                    QStringLiteral("page-url"), QStringLiteral("doh-url")};
const QString kSourceName = QStringLiteral("address-source");
const QStringList kSwitchNames = {QStringLiteral("access"), kSourceName,
                                  QStringLiteral("update"), QStringLiteral("passive"),
                                  QStringLiteral("active"), QStringLiteral("invite")};

// One line per setting: a line break (of the message) shows as \n or \r.
QString ShownOnOneLine(QString value)
{
    return value.replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

QString Hidden(const QString &password)
{
    return password.isEmpty() ? QString() : kHiddenPassword;
}

// 0 or 1 from the words a user may type; -1 for anything else.
int OnOff(const QString &value)
{
    const QString v = value.toLower();
    if (v == QLatin1String("1") || v == QLatin1String("ja") || v == QLatin1String("an"))
        return 1;
    if (v == QLatin1String("0") || v == QLatin1String("nein") || v == QLatin1String("aus"))
        return 0;
    return -1;
}

} // namespace

QStringList SettingNames()
{
    return kFtpNames + kSwitchNames + kInviteNames + QStringList{kSmtpName} + kAdvancedNames;
}

SettingGroup GroupOfSetting(const QString &name)
{
    if (name == QLatin1String("active"))
        return SettingGroup::Active;
    if (name == kSourceName)
        return SettingGroup::Source;
    if (kInviteNames.contains(name) || name == kSmtpName)
        return SettingGroup::Invite;
    if (kAdvancedNames.contains(name))
        return SettingGroup::Advanced;
    if (kFtpNames.contains(name) || kSwitchNames.contains(name))
        return SettingGroup::Main;
    return SettingGroup::None;
}

bool IsPasswordSetting(const QString &name)
{
    return name == kFtpNames[PasswordField] || name == kInviteNames[1];
}

QList<NamedSetting> ShownSettings(const StoredSettings &s, bool active)
{
    QList<NamedSetting> shown;
    for (int i = 0; i < kFtpNames.size(); ++i)
        shown.append({kFtpNames[i], i == PasswordField ? Hidden(s.ftp[i]) : s.ftp[i]});
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    shown.append({QStringLiteral("access"),
                  (s.accessType & 1) ? QStringLiteral("lan") : QStringLiteral("dialin")});
    shown.append({kSourceName, AddressSourceName(s.addressSource)});
    shown.append({QStringLiteral("update"),
                  (s.updateType & 1) ? QStringLiteral("timer") : QStringLiteral("dialin")});
    shown.append({QStringLiteral("passive"), bit(s.passive != 0)});
    shown.append({QStringLiteral("active"), bit(active)});
    shown.append({QStringLiteral("invite"), bit(s.inviteChecked != 0)});
    for (int i = 0; i < kInviteNames.size(); ++i)
        shown.append({kInviteNames[i], i == 1 ? Hidden(s.invite[i]) : s.invite[i]});
    shown.append({kSmtpName, s.inviteSmtp});
    shown.append({kAdvancedNames[0], bit(s.notifications)});
    shown.append({kAdvancedNames[1], s.hook});
    shown.append({kAdvancedNames[2], s.pageUrl});
    shown.append({kAdvancedNames[3], s.dohUrl});
    for (NamedSetting &setting : shown)
        setting.value = ShownOnOneLine(setting.value);
    return shown;
}

bool ApplySetting(StoredSettings &s, bool &active, const QString &name, const QString &typed,
                  QString *reason)
{
    const auto refuse = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (GroupOfSetting(name) == SettingGroup::None)
        return refuse(SettingText::tr("Unbekannte Einstellung \"%1\". Bekannt sind: %2")
                          .arg(name, SettingNames().join(QStringLiteral(", "))));
    // What the stored format cannot hold, or an upload would refuse: the
    // window's rule. Only the message has several lines there.
    if (const QString problem = StoredTextProblem(typed, name == QLatin1String("invite-message"));
        !problem.isEmpty())
        return refuse(problem);
    const QString value = TrimBlanks(typed);

    if (name == QLatin1String("interval")) {
        const std::optional<int32_t> minutes = IntervalMinutesFrom(value);
        if (!minutes)
            return refuse(
                SettingText::tr("Das Update-Intervall ist eine Zahl von 1 bis 9999 (Minuten)."));
        s.ftp[IntervalField] = QString::number(*minutes);
        s.intervalSeconds = *minutes * 60;
        return true;
    }
    if (name == QLatin1String("server"))
        if (const QString problem = ServerNameProblem(value); !problem.isEmpty())
            return refuse(problem);
    if (name == QLatin1String("hook")) {
        // Split as it is run: an unclosed quote would run something else.
        if (value.count(QLatin1Char('"')) % 2 != 0)
            return refuse(SettingText::tr("Im Hook fehlt ein schließendes \"."));
        s.hook = value;
        return true;
    }
    if (name == QLatin1String("page-url")) {
        if (const QString problem = PageUrlProblem(value); !problem.isEmpty())
            return refuse(problem);
        s.pageUrl = value;
        return true;
    }
    if (name == QLatin1String("doh-url")) {
        if (const QString problem = DohUrlProblem(value); !problem.isEmpty())
            return refuse(problem);
        s.dohUrl = value;
        return true;
    }
    if (name == QLatin1String("wrapper") && !value.isEmpty()) {
        const QFileInfo file(value);
        if (!file.isFile())
            return refuse(SettingText::tr("Die Wrapper-Datei \"%1\" gibt es nicht.").arg(value));
        s.ftp[WrapperField] = file.absoluteFilePath();
        return true;
    }
    if (const qsizetype i = kFtpNames.indexOf(name); i >= 0) {
        s.ftp[i] = value;
        return true;
    }
    // Addresses go into mail headers: checked as the invitation dialog checks
    // them, each field on its own, so that they can be set in any order.
    if (name == QLatin1String("invite-recipients"))
        if (const QString problem = InviteSettingsProblem(QString(), value, QString());
            !problem.isEmpty())
            return refuse(problem);
    // The sender is the mail server's login too; without a server it is only
    // a text for the notification service, as in the dialog.
    if (name == QLatin1String("invite-sender") && !s.inviteSmtp.isEmpty() && !value.isEmpty() &&
        !IsMailAddress(value))
        return refuse(
            SettingText::tr("\"%1\" ist keine Email-Adresse wie name@example.org.").arg(value));
    if (name == kSmtpName) {
        if (!value.isEmpty() && !ParseMailServer(value))
            return refuse(SettingText::tr("\"%1\" ist kein Postausgangsserver. Möglich sind "
                                          "smtps://name oder smtp://name:port.")
                              .arg(value));
        // With a server the sender set before becomes the login and MAIL
        // FROM: checked now, as the dialog's OK checks both together.
        if (const QString sender = TrimBlanks(s.invite[0]);
            !value.isEmpty() && !sender.isEmpty() && !IsMailAddress(sender))
            return refuse(SettingText::tr("Der Postausgangsserver wird nicht gesetzt: Die "
                                          "gespeicherte Absender-Adresse \"%1\" (invite-sender) "
                                          "ist keine Email-Adresse wie name@example.org, mit "
                                          "einem Postausgangsserver aber Absender und "
                                          "Anmeldename zugleich. Setzen Sie zuerst "
                                          "invite-sender.")
                              .arg(ServerText(sender)));
        s.inviteSmtp = value;
        return true;
    }
    if (const qsizetype i = kInviteNames.indexOf(name); i >= 0) {
        s.invite[i] = value;
        return true;
    }
    if (name == QLatin1String("access") || name == QLatin1String("update")) {
        const QString other =
            name == QLatin1String("access") ? QStringLiteral("lan") : QStringLiteral("timer");
        const QString word = value.toLower();
        const int option = word == other ? 1 : (word == QLatin1String("dialin") ? 0 : -1);
        if (option < 0)
            return refuse(SettingText::tr("%1 ist \"%2\" oder \"dialin\".").arg(name, other));
        (name == QLatin1String("access") ? s.accessType : s.updateType) = option;
        return true;
    }
    if (name == kSourceName) {
        const std::optional<AddressSourceChoice> choice = AddressSourceFromName(value);
        if (!choice)
            return refuse(
                SettingText::tr("%1 ist \"auto\", \"router\" oder \"services\".").arg(name));
        s.addressSource = *choice;
        return true;
    }
    const int on = OnOff(value);
    if (on < 0)
        return refuse(SettingText::tr("%1 ist 1 (ja) oder 0 (nein).").arg(name));
    if (name == QLatin1String("passive"))
        s.passive = on;
    else if (name == QLatin1String("notifications"))
        s.notifications = on != 0;
    else if (name == QLatin1String("invite"))
        s.inviteChecked = on;
    else
        active = on != 0;
    return true;
}

QString DnsNameProblem(const DnsName &name, bool serverGiven, DnsWording wording)
{
    const bool window = wording == DnsWording::Window;
    if (!DnsProviderIds().contains(name.provider))
        return SettingText::tr("Unbekannter Anbieter \"%1\". Bekannt sind: %2")
            .arg(name.provider, DnsProviderIds().join(QStringLiteral(", ")));
    if (const QString problem = DnsHostnameProblem(name.hostname); !problem.isEmpty())
        return problem;
    const bool dynDns2 = DynDns2Ids().contains(name.provider);
    const bool own = name.provider == QLatin1String("dyndns2");
    if (own && !serverGiven)
        return window ? SettingText::tr("Der eigene DynDNS2-Server braucht seine Adresse, etwa "
                                        "https://dyndns.example.org/nic/update.")
                      : SettingText::tr("Der eigene DynDNS2-Server braucht seine Adresse: --server "
                                        "https://dyndns.example.org/nic/update");
    if (serverGiven) {
        const QUrl &url = name.baseUrl;
        // The password goes with every request: never in clear over the network.
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
            !url.userInfo().isEmpty() || url.hasFragment() ||
            !StoredTextProblem(url.toString()).isEmpty())
            return window
                       ? SettingText::tr("Die Server-Adresse ist eine https-Adresse ohne "
                                         "Benutzer und Passwort, etwa "
                                         "https://dyndns.example.org/nic/update.")
                       : SettingText::tr("--server ist eine https-Adresse ohne Benutzer und "
                                         "Passwort, etwa https://dyndns.example.org/nic/update.");
    }
    if (const QString problem = StoredTextProblem(name.user); !problem.isEmpty())
        return problem;
    if (dynDns2 && name.user.isEmpty())
        return (window ? SettingText::tr("%1 braucht den Benutzernamen.")
                       : SettingText::tr("%1 braucht den Benutzernamen: --user NAME"))
            .arg(DnsProviderTitle(name.provider));
    if (!dynDns2 && !name.user.isEmpty())
        return (window ? SettingText::tr("%1 braucht keinen Benutzernamen, nur den Token.")
                       : SettingText::tr("%1 braucht keinen Benutzernamen, nur den Token "
                                         "(--secret -)."))
            .arg(DnsProviderTitle(name.provider));
    if (name.allowCreate && name.provider != QLatin1String("cloudflare"))
        return SettingText::tr("--allow-create gilt nur für Cloudflare.");
    if (name.bothInMyip && !own)
        return SettingText::tr("--both-in-myip gilt nur für den eigenen DynDNS2-Server.");
    if (dynDns2) {
        // The service's own rule, as an update would find it.
        DnsAddresses probe{QStringLiteral("192.0.2.1"), QStringLiteral("2001:db8::1"), true, true};
        if (const QString stop = PlanDynDns2(name, probe).stop; !stop.isEmpty())
            return stop;
    }
    return {};
}

bool StoredPublisherActive()
{
    return TextToInt32(GetAppSetting(kActiveKey, 1)).value_or(0) != 0;
}

bool SavePublisherActive(bool active, QString *errorText)
{
    return SaveAppSetting(kActiveKey, active ? 1 : 0, errorText);
}

bool SaveAddressSource(AddressSourceChoice choice, QString *errorText)
{
    return SaveAppSetting(kAddressSourceKey, AddressSourceName(choice), errorText);
}

bool KeepInstallationId(const QString &id, QString *errorText)
{
    const AppSettingsContent file = ReadAppSettings();
    const IniValue stored = file.values.value(kSpeedKey);
    const std::optional<QString> kept = UnscrambleChecked(stored.text);
    // A spoilt id stays as it is, like every value that cannot be read.
    if (!file.problem.isEmpty() || !stored.intact || !kept || *kept == id)
        return true;
    return SaveAppSetting(kSpeedKey, ScrambleText(id, 1), errorText);
}

QString StoredKeyOfSetting(const QString &name)
{
    if (kFtpNames.contains(name))
        return kFtpKey;
    if (kInviteNames.contains(name))
        return kInviteDataKey;
    if (name == kSmtpName)
        return kInviteSmtpKey;
    if (name == QLatin1String("access"))
        return kAccessTypeKey;
    if (name == QLatin1String("update"))
        return kUpdateTypeKey;
    if (name == QLatin1String("passive"))
        return kPassiveKey;
    if (name == QLatin1String("invite"))
        return kInviteKey;
    if (name == QLatin1String("active"))
        return kActiveKey;
    if (name == kSourceName)
        return kAddressSourceKey;
    if (name == QLatin1String("notifications"))
        return kNotificationsKey;
    if (name == QLatin1String("hook"))
        return kHookKey;
    if (name == QLatin1String("page-url"))
        return kPageUrlKey;
    if (name == QLatin1String("doh-url"))
        return kDohUrlKey;
    return {};
}

QStringList SettingsInKey(const QString &key)
{
    QStringList names;
    for (const QString &name : SettingNames()) {
        if (StoredKeyOfSetting(name) == key)
            names.append(name);
    }
    return names;
}

QString UnreadableSettingText(const QString &key)
{
    const QStringList names = SettingsInKey(key);
    QString holds = names.join(QStringLiteral(", "));
    if (const QString hostname = HostnameOfDnsKey(key); !hostname.isEmpty())
        holds = SettingText::tr("DNS-Name %1").arg(hostname);
    else if (names.isEmpty())
        holds = SettingText::tr("die Kennung dieser Installation");
    return SettingText::tr("Der Eintrag %1 (%2) in der Einstellungsdatei %3 ist beschädigt und "
                           "kann nicht gelesen werden. Homeflag lässt ihn unverändert; berichtigen "
                           "oder löschen Sie die Zeile \"%1=\" von Hand.")
        .arg(key, holds, AppSettingsPath());
}
