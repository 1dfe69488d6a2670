<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>AdvancedDialog</name>
    <message>
        <source>&amp;Benachrichtigungen des Desktops</source>
        <translation>Desktop &amp;notifications</translation>
    </message>
    <message>
        <source>Erweitert</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>/pfad/zum/programm --argument</source>
        <translation>/path/to/program --argument</translation>
    </message>
    <message>
        <source>Läuft nach jeder Veröffentlichung, ohne Shell, mit HOMEFLAG_EVENT, HOMEFLAG_IP, HOMEFLAG_IP6 und HOMEFLAG_RESULT; nach 30 Sekunden beendet.</source>
        <translation>Runs after every publication, without a shell, with HOMEFLAG_EVENT, HOMEFLAG_IP, HOMEFLAG_IP6 and HOMEFLAG_RESULT; ended after 30 seconds.</translation>
    </message>
    <message>
        <source>Nach jedem Upload wird die Seite von dort geholt und mit dem Hochgeladenen verglichen.</source>
        <translation>After each upload the page is fetched from there and compared with what was uploaded.</translation>
    </message>
    <message>
        <source>&amp;Hook:</source>
        <translation>&amp;Hook:</translation>
    </message>
    <message>
        <source>Öffentliche &amp;Adresse der Seite:</source>
        <translation>Public &amp;address of the page:</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Verlauf...</source>
        <translation>&amp;History...</translation>
    </message>
    <message>
        <source>Router, sonst IP-Dienste</source>
        <translation>Router, else IP services</translation>
    </message>
    <message>
        <source>Nur der Router</source>
        <translation>The router only</translation>
    </message>
    <message>
        <source>Nur IP-Dienste</source>
        <translation>IP services only</translation>
    </message>
    <message>
        <source>Bei &quot;Über Netzwerk (LAN) oder DSL&quot;: wen Homeflag nach der öffentlichen Adresse fragt.</source>
        <translation>With &quot;Through network (LAN) or DSL&quot;: whom Homeflag asks for the public address.</translation>
    </message>
    <message>
        <source>Adresse hinter dem &amp;Router von:</source>
        <translation>Address behind the &amp;router from:</translation>
    </message>
    <message>
        <source>leer: DNS-Namen nicht prüfen</source>
        <translation>empty: do not check DNS names</translation>
    </message>
    <message>
        <source>Nach jeder Veröffentlichung werden die DNS-Namen bei diesem DNS-over-HTTPS-Resolver nachgeschlagen und mit der veröffentlichten Adresse verglichen.</source>
        <translation>After each publication the DNS names are looked up at this DNS-over-HTTPS resolver and compared with the published address.</translation>
    </message>
    <message>
        <source>&amp;DNS-Namen prüfen über:</source>
        <translation>Check &amp;DNS names via:</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Unbekannte Option: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>--headless steht allein.</source>
        <translation>--headless stands alone.</translation>
    </message>
    <message>
        <source>publish erwartet keine weiteren Angaben.</source>
        <translation>publish takes nothing more.</translation>
    </message>
    <message>
        <source>--trust gilt nur für publish.</source>
        <translation>--trust is for publish only.</translation>
    </message>
    <message>
        <source>Aufruf: homeflag config show | homeflag config set NAME WERT</source>
        <translation>Usage: homeflag config show | homeflag config set NAME VALUE</translation>
    </message>
    <message>
        <source>Es fehlt ein Befehl.</source>
        <translation>A command is missing.</translation>
    </message>
    <message>
        <source>Unbekannter Befehl: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>--trust= ohne Fingerabdruck.</source>
        <translation>--trust= without a fingerprint.</translation>
    </message>
    <message>
        <source>--autostart steht allein.</source>
        <translation>--autostart stands alone.</translation>
    </message>
    <message>
        <source>--%1 gilt nur für dns add.</source>
        <translation>--%1 applies to dns add only.</translation>
    </message>
    <message>
        <source>--secret nimmt nur &quot;-&quot;: Passwort oder Token kommen von der Standardeingabe.</source>
        <translation>--secret takes only &quot;-&quot;: the password or token comes from standard input.</translation>
    </message>
    <message>
        <source>--records ist a, aaaa oder both.</source>
        <translation>--records is a, aaaa or both.</translation>
    </message>
    <message>
        <source>Aufruf: homeflag dns list | dns add ANBIETER NAME [Optionen] | dns remove NAME | dns test NAME</source>
        <translation>Usage: homeflag dns list | dns add PROVIDER NAME [options] | dns remove NAME | dns test NAME</translation>
    </message>
    <message>
        <source>%1 erwartet keine weiteren Angaben.</source>
        <translation>%1 takes nothing more.</translation>
    </message>
    <message>
        <source>-n gilt nur für history.</source>
        <translation>-n is for history only.</translation>
    </message>
    <message>
        <source>-n erwartet eine Zahl ab 1.</source>
        <translation>-n takes a number from 1.</translation>
    </message>
    <message>
        <source>--json und -n gelten nur für history und status.</source>
        <translation>--json and -n are for history and status only.</translation>
    </message>
    <message>
        <source>Homeflag veröffentlicht die öffentliche IP-Adresse dieses Rechners als Seite auf Ihrem Webspace.

Aufruf:
  homeflag                       mit Fenster und Symbol im Infobereich
  homeflag --autostart           ebenso, versteckt und mit &quot;Publisher aktiv&quot;
                                 (auch /AUTOSTART)
  homeflag --headless            ohne Fenster, als Dienst: veröffentlicht wie eingestellt,
                                 jede Meldung als Zeile auf stderr, datiert (im Journal:
                                 mit Priorität statt Datum);
                                 endet mit SIGTERM, SIGINT oder SIGHUP
  homeflag publish [--trust]     einmal veröffentlichen wie &quot;Man. Update&quot;, dann enden;
                                 Ergebnis 0: Seite hochgeladen, 1: nicht (Grund auf stderr)
  homeflag history [--json] [-n N]
                                 die letzten N Veröffentlichungen (20), neueste zuerst
  homeflag status [--json]       Adressen, letzte Veröffentlichung, Prüfung der Seite;
                                 Ergebnis 0: in Ordnung, 1: fehlgeschlagen, nicht geprüft
                                 oder älter, als das Intervall erlaubt
  homeflag config show           alle Einstellungen (Passwörter als ********)
  homeflag config set NAME WERT  eine Einstellung ändern; WERT - liest ihn von stdin
  homeflag --help | --version

Namen für config:
  server, directory, user, password, wrapper, remote-name, interval (1-9999 Minuten),
  access (lan | dialin), update (timer | dialin), passive, active, invite (1 | 0),
  invite-sender, invite-password, invite-recipients, invite-message,
  invite-smtp (Postausgangsserver, z. B. smtps://mail.example.org),
  notifications (1 | 0), hook (Programm und Argumente, nach jeder Veröffentlichung),
  page-url (öffentliche Adresse der Seite, zur Prüfung nach dem Upload),
  doh-url (DNS-over-HTTPS-Resolver zur Prüfung der DNS-Namen; leer: keine)
  active schaltet das automatische Veröffentlichen des Dienstes (--headless); das Fenster
  beginnt wie bisher mit &quot;Publisher aktiv&quot; aus, außer beim Autostart.
  config set ist nicht möglich, solange Homeflag (Fenster oder Dienst) läuft.

DNS-Namen (Dynamic DNS):
  homeflag dns list              die DNS-Namen mit ihrem letzten Ergebnis
  homeflag dns add ANBIETER NAME [--records a|aaaa|both] [--user BENUTZER]
                   [--server URL] [--secret -] [--allow-create] [--both-in-myip]
                                 einen Namen eintragen oder ersetzen; --secret - liest
                                 Passwort oder Token von stdin
  homeflag dns remove NAME       einen Namen austragen
  homeflag dns test NAME         jetzt ein Update senden und die Antwort zeigen;
                                 Ergebnis 0: angenommen, 1: nicht
  ANBIETER: dyndns2 (eigener Server, mit --server https://...), noip, dedyn, dynv6,
  strato, ddnss, selfhost, allinkl, inwx, dyn, cloudflare, duckdns.
  --allow-create: Cloudflare legt einen fehlenden Eintrag an; --both-in-myip: der
  eigene DynDNS2-Server bekommt beide Adressen in myip=.
  dns add, remove und test sind nicht möglich, solange Homeflag läuft.

Unbekannte Server: Ein Zertifikat (ftpes://, ftps://) oder ein SFTP-Schlüssel, dem Homeflag
noch nicht vertraut, wird abgelehnt; publish nennt den Fingerabdruck. Stimmt er mit dem
Ihres Anbieters überein, vertraut &quot;homeflag publish --trust=FINGERABDRUCK&quot; genau
diesem Zertifikat oder Schlüssel künftig. &quot;--trust&quot; allein vertraut nur einem Server,
dem Homeflag zum ersten Mal begegnet, nie einem geänderten Zertifikat.

Ergebnis 2: falscher Aufruf.
</source>
        <translation>Homeflag publishes this computer&apos;s public IP address as a page on your web space.

Usage:
  homeflag                        with window and icon in the notification area
  homeflag --autostart            the same, hidden and with &quot;Publishing on&quot;
                                  (also /AUTOSTART)
  homeflag --headless             without a window, as a service: publishes as set up,
                                  each message as a line on stderr, dated (in the journal:
                                  with a priority instead);
                                  ends on SIGTERM, SIGINT or SIGHUP
  homeflag publish [--trust]      publish once like &quot;Update now&quot;, then end;
                                  exit status 0: page uploaded, 1: not (reason on stderr)
  homeflag history [--json] [-n N]
                                  the last N publications (20), newest first
  homeflag status [--json]        addresses, last publication, check of the page;
                                  exit status 0: all right, 1: failed, not verified
                                  or older than the interval allows
  homeflag config show            all settings (passwords as ********)
  homeflag config set NAME VALUE  change one setting; VALUE - reads it from stdin
  homeflag --help | --version

Names for config:
  server, directory, user, password, wrapper, remote-name, interval (1-9999 minutes),
  access (lan | dialin), update (timer | dialin), passive, active, invite (1 | 0),
  invite-sender, invite-password, invite-recipients, invite-message,
  invite-smtp (outgoing mail server, e.g. smtps://mail.example.org),
  notifications (1 | 0), hook (program and arguments, after every publication),
  page-url (public address of the page, checked after the upload),
  doh-url (DNS-over-HTTPS resolver for the check of the DNS names; empty: none)
  active switches the service&apos;s automatic publishing (--headless); the window
  starts with &quot;Publishing on&quot; off as before, except on autostart.
  config set is not possible while Homeflag (window or service) is running.

DNS names (dynamic DNS):
  homeflag dns list               the DNS names with their last result
  homeflag dns add PROVIDER NAME [--records a|aaaa|both] [--user USER]
                   [--server URL] [--secret -] [--allow-create] [--both-in-myip]
                                  add or replace a name; --secret - reads the
                                  password or token from stdin
  homeflag dns remove NAME        remove a name
  homeflag dns test NAME          send one update now and show the reply;
                                  exit status 0: taken, 1: not
  PROVIDER: dyndns2 (own server, with --server https://...), noip, dedyn, dynv6,
  strato, ddnss, selfhost, allinkl, inwx, dyn, cloudflare, duckdns.
  --allow-create: Cloudflare creates a missing record; --both-in-myip: the own
  DynDNS2 server gets both addresses in myip=.
  dns add, remove and test are not possible while Homeflag is running.

Unknown servers: a certificate (ftpes://, ftps://) or an SFTP key that Homeflag does
not trust yet is refused; publish shows its fingerprint. If it matches your
provider&apos;s, &quot;homeflag publish --trust=FINGERPRINT&quot; trusts exactly that
certificate or key from then on. &quot;--trust&quot; alone trusts only a server Homeflag
meets for the first time, never a changed certificate.

Exit status 2: wrong usage.
</translation>
    </message>
</context>
<context>
    <name>Commands</name>
    <message>
        <source>Die Einstellungsdatei %1 kann nicht gelesen werden (%2).</source>
        <translation>The settings file %1 cannot be read (%2).</translation>
    </message>
    <message>
        <source>Homeflag läuft ohne Fenster, Einstellungen aus %1</source>
        <translation>Homeflag is running without a window, settings from %1</translation>
    </message>
    <message>
        <source>Homeflag beginnt mit leeren Angaben.</source>
        <translation>Homeflag starts with empty settings.</translation>
    </message>
    <message>
        <source>Automatisches IP-Publishing ist NICHT aktiviert</source>
        <translation>Automatic IP publishing is NOT switched on</translation>
    </message>
    <message>
        <source>Automatisches IP-Publishing: alle %1 Minuten</source>
        <translation>Automatic IP publishing: every %1 minutes</translation>
    </message>
    <message>
        <source>Automatisches IP-Publishing: nach jeder Adressänderung</source>
        <translation>Automatic IP publishing: after every address change</translation>
    </message>
    <message>
        <source>Homeflag beendet</source>
        <translation>Homeflag ended</translation>
    </message>
    <message>
        <source>Die Einstellungen konnten nicht gespeichert werden: %1 (%2)</source>
        <translation>The settings could not be saved: %1 (%2)</translation>
    </message>
    <message>
        <source>Sperrdatei ohne Prozessangabe</source>
        <translation>a lock file that names no process</translation>
    </message>
    <message>
        <source>mit Fenster, Prozess %1</source>
        <translation>with a window, process %1</translation>
    </message>
    <message>
        <source>als Dienst, Prozess %1</source>
        <translation>as a service, process %1</translation>
    </message>
    <message>
        <source>Prozess %1</source>
        <translation>process %1</translation>
    </message>
    <message>
        <source>Prozess %1: %2</source>
        <translation>process %1: %2</translation>
    </message>
    <message>
        <source>Homeflag läuft für diesen Benutzer bereits (%1). Dieser Start endet.</source>
        <translation>Homeflag is already running for this user (%1). This start ends.</translation>
    </message>
    <message>
        <source>Ein anderes &quot;homeflag config set&quot; (Prozess %1) ändert die Einstellungen und ist nach %2 Sekunden noch nicht fertig. Versuchen Sie es noch einmal, wenn es beendet ist.</source>
        <translation>Another &quot;homeflag config set&quot; (process %1) is changing the settings and has not finished after %2 seconds. Try again once it has ended.</translation>
    </message>
    <message>
        <source>Homeflag läuft für diesen Benutzer bereits (%1). Beenden Sie es zuerst; es würde die Einstellung an seinem Ende überschreiben.</source>
        <translation>Homeflag is already running for this user (%1). End it first; it would overwrite the setting when it ends.</translation>
    </message>
    <message>
        <source>%1 wird nicht gesetzt, da der Eintrag %2 auch die übrigen Werte darin hält:</source>
        <translation>%1 is not set, since the entry %2 holds the other values in it too:</translation>
    </message>
    <message>
        <source>Warnung: Ein Passwort auf der Befehlszeile steht für andere Benutzer lesbar in der Prozessliste und bleibt in der History der Shell. Sicherer: homeflag config set %1 - (liest es von der Standardeingabe).</source>
        <translation>Warning: a password on the command line is readable for other users in the process list and stays in the shell&apos;s history. Safer: homeflag config set %1 - (reads it from standard input).</translation>
    </message>
    <message>
        <source>Homeflag läuft für diesen Benutzer bereits (%1). Beenden Sie es zuerst; es liest die DNS-Namen bei seinem Start und sendet ihre Updates selbst.</source>
        <translation>Homeflag is already running for this user (%1). End it first; it reads the DNS names when it starts and sends their updates itself.</translation>
    </message>
    <message>
        <source>Der DNS-Name &quot;%1&quot; ist nicht eingetragen (homeflag dns list).</source>
        <translation>The DNS name &quot;%1&quot; is not configured (homeflag dns list).</translation>
    </message>
    <message>
        <source>Keine DNS-Namen eingetragen.</source>
        <translation>No DNS names configured.</translation>
    </message>
    <message>
        <source>Anbieter: %1 (%2)</source>
        <translation>Provider: %1 (%2)</translation>
    </message>
    <message>
        <source>Einträge: %1</source>
        <translation>Records: %1</translation>
    </message>
    <message>
        <source>Benutzer: %1</source>
        <translation>User: %1</translation>
    </message>
    <message>
        <source>Server: %1</source>
        <translation>Server: %1</translation>
    </message>
    <message>
        <source>Legt einen fehlenden Eintrag an (--allow-create)</source>
        <translation>Creates a missing record (--allow-create)</translation>
    </message>
    <message>
        <source>Beide Adressen in myip= (--both-in-myip)</source>
        <translation>Both addresses in myip= (--both-in-myip)</translation>
    </message>
    <message>
        <source>Letztes Ergebnis: noch keines</source>
        <translation>Last result: none yet</translation>
    </message>
    <message>
        <source>Letztes Ergebnis: %1 (%2)</source>
        <translation>Last result: %1 (%2)</translation>
    </message>
    <message>
        <source>--records ist a, aaaa oder both.</source>
        <translation>--records is a, aaaa or both.</translation>
    </message>
    <message>
        <source>Auf der Standardeingabe kam kein Passwort oder Token.</source>
        <translation>No password or token came on standard input.</translation>
    </message>
    <message>
        <source>Es fehlt das Passwort oder der Token: --secret - liest es von der Standardeingabe.</source>
        <translation>The password or token is missing: --secret - reads it from standard input.</translation>
    </message>
    <message>
        <source>%1  Hook: Ergebnis %2</source>
        <translation>%1  hook: exit status %2</translation>
    </message>
    <message>
        <source>%1  Hook: Ergebnis %2, %3</source>
        <translation>%1  hook: exit status %2, %3</translation>
    </message>
    <message>
        <source>Seite: %1</source>
        <translation>page: %1</translation>
    </message>
    <message>
        <source>&lt;- neue Adresse</source>
        <translation>&lt;- new address</translation>
    </message>
    <message>
        <source>Adressen: %1</source>
        <translation>Addresses: %1</translation>
    </message>
    <message>
        <source>Letzte Veröffentlichung: %1 (%2)</source>
        <translation>Last publication: %1 (%2)</translation>
    </message>
    <message>
        <source>Prüfung der Seite: %1</source>
        <translation>Check of the page: %1</translation>
    </message>
    <message>
        <source>Nächster Versuch: %1</source>
        <translation>Next try: %1</translation>
    </message>
    <message>
        <source>Ergebnis: %1</source>
        <translation>Result: %1</translation>
    </message>
    <message>
        <source>Homeflag ist noch nicht eingerichtet, es fehlt: %1. Einstellen mit &quot;homeflag config set NAME WERT&quot; (das Passwort mit &quot;homeflag config set password -&quot;) oder einen DNS-Namen mit &quot;homeflag dns add&quot;, dann &quot;homeflag config set active 1&quot; und &quot;systemctl --user restart homeflag&quot;.</source>
        <translation>Homeflag is not set up yet; missing: %1. Set it with &quot;homeflag config set NAME VALUE&quot; (the password with &quot;homeflag config set password -&quot;) or add a DNS name with &quot;homeflag dns add&quot;, then &quot;homeflag config set active 1&quot; and &quot;systemctl --user restart homeflag&quot;.</translation>
    </message>
    <message>
        <source>erneute Prüfung der Seite: %1</source>
        <translation>page checked again: %1</translation>
    </message>
    <message>
        <source>erneute Prüfung der DNS-Namen: %1</source>
        <translation>DNS names checked again: %1</translation>
    </message>
    <message>
        <source>DNS-Prüfung: %1</source>
        <translation>DNS check: %1</translation>
    </message>
    <message>
        <source>Prüfung der DNS-Namen:</source>
        <translation>Check of the DNS names:</translation>
    </message>
</context>
<context>
    <name>CurlTransfer</name>
    <message>
        <source>Server nicht gefunden (Name nicht aufgelöst)</source>
        <translation>Server not found (name not resolved)</translation>
    </message>
    <message>
        <source>Verbindung zum Server abgelehnt oder nicht möglich</source>
        <translation>Connection to the server refused or not possible</translation>
    </message>
    <message>
        <source>Zeitüberschreitung: der Server antwortet nicht</source>
        <translation>Timed out: the server does not answer</translation>
    </message>
    <message>
        <source>Übertragung abgebrochen (Verbindung unterbrochen)</source>
        <translation>Transfer broken off (connection interrupted)</translation>
    </message>
    <message>
        <source>Abgebrochen</source>
        <translation>Cancelled</translation>
    </message>
</context>
<context>
    <name>DesktopMain</name>
    <message>
        <source>%1 wird bereits ausgeführt.</source>
        <translation>%1 is already running.</translation>
    </message>
</context>
<context>
    <name>DnsNameForm</name>
    <message>
        <source>DNS-Name</source>
        <translation>DNS name</translation>
    </message>
    <message>
        <source>A (IPv4)</source>
        <translation>A (IPv4)</translation>
    </message>
    <message>
        <source>AAAA (IPv6)</source>
        <translation>AAAA (IPv6)</translation>
    </message>
    <message>
        <source>beide (A und AAAA)</source>
        <translation>both (A and AAAA)</translation>
    </message>
    <message>
        <source>Eintrag anlegen, wenn er fehlt</source>
        <translation>Create the record if it is missing</translation>
    </message>
    <message>
        <source>Beide Adressen in myip senden</source>
        <translation>Send both addresses in myip</translation>
    </message>
    <message>
        <source>&amp;Anbieter:</source>
        <translation>Pro&amp;vider:</translation>
    </message>
    <message>
        <source>&amp;DNS-Name:</source>
        <translation>&amp;DNS name:</translation>
    </message>
    <message>
        <source>&amp;Einträge:</source>
        <translation>&amp;Records:</translation>
    </message>
    <message>
        <source>&amp;Benutzer:</source>
        <translation>&amp;User:</translation>
    </message>
    <message>
        <source>&amp;Server-Adresse:</source>
        <translation>&amp;Server address:</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Passwort:</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>&amp;Token:</source>
        <translation>&amp;Token:</translation>
    </message>
    <message>
        <source>Bitte tragen Sie das Passwort oder den Token ein.</source>
        <translation>Please enter the password or the token.</translation>
    </message>
</context>
<context>
    <name>DnsNamesDialog</name>
    <message>
        <source>A und AAAA</source>
        <translation>A and AAAA</translation>
    </message>
    <message>
        <source>DNS-Namen</source>
        <translation>DNS names</translation>
    </message>
    <message>
        <source>Anbieter</source>
        <translation>Provider</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Einträge</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>Letztes Ergebnis</source>
        <translation>Last result</translation>
    </message>
    <message>
        <source>&amp;Hinzufügen...</source>
        <translation>&amp;Add...</translation>
    </message>
    <message>
        <source>&amp;Bearbeiten...</source>
        <translation>&amp;Edit...</translation>
    </message>
    <message>
        <source>&amp;Entfernen</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>&amp;Testen</source>
        <translation>&amp;Test</translation>
    </message>
    <message>
        <source>Sendet jetzt ein Update für den gewählten Namen und zeigt die Antwort des Anbieters.</source>
        <translation>Sends an update for the selected name now and shows the provider&apos;s reply.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>noch keines</source>
        <translation>none yet</translation>
    </message>
    <message>
        <source>Der DNS-Name %1 steht schon in der Liste.</source>
        <translation>The DNS name %1 is already in the list.</translation>
    </message>
    <message>
        <source>Den DNS-Namen %1 aus der Liste nehmen?</source>
        <translation>Remove the DNS name %1 from the list?</translation>
    </message>
    <message>
        <source>Gerade läuft eine Veröffentlichung; bitte gleich noch einmal testen.</source>
        <translation>A publication is running right now; please test again in a moment.</translation>
    </message>
    <message>
        <source>Teste %1 ...</source>
        <translation>Testing %1 ...</translation>
    </message>
</context>
<context>
    <name>DnsOverHttps</name>
    <message>
        <source>eine beschädigte Antwort</source>
        <translation>a damaged reply</translation>
    </message>
    <message>
        <source>eine Antwort über 64 KB</source>
        <translation>a reply over 64 KB</translation>
    </message>
    <message>
        <source>eine Antwort auf eine andere Frage</source>
        <translation>a reply to another question</translation>
    </message>
    <message>
        <source>eine abgeschnittene Antwort</source>
        <translation>a truncated reply</translation>
    </message>
    <message>
        <source>eine CNAME-Schleife</source>
        <translation>a CNAME loop</translation>
    </message>
</context>
<context>
    <name>DnsProvider</name>
    <message>
        <source>eigener DynDNS2-Server</source>
        <translation>own DynDNS2 server</translation>
    </message>
    <message>
        <source>HTTP-Status %1, ausgesetzt</source>
        <translation>HTTP status %1, paused</translation>
    </message>
    <message>
        <source>unverändert</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>keine Zone zu %1 im Konto: Namen und Rechte des Tokens prüfen</source>
        <translation>no zone for %1 in the account: check the name and the token&apos;s permissions</translation>
    </message>
    <message>
        <source>kein %1-Eintrag für %2: anlegen oder das Anlegen erlauben</source>
        <translation>no %1 record for %2: create it or allow creating it</translation>
    </message>
    <message>
        <source>aktualisiert</source>
        <translation>updated</translation>
    </message>
    <message>
        <source>Cloudflare lehnt das Token ab%1: Token und seine Rechte prüfen</source>
        <translation>Cloudflare refuses the token%1: check the token and its permissions</translation>
    </message>
    <message>
        <source>Cloudflare: HTTP-Status %1%2</source>
        <translation>Cloudflare: HTTP status %1%2</translation>
    </message>
    <message>
        <source>Cloudflare: unverständliche Antwort</source>
        <translation>Cloudflare: unintelligible reply</translation>
    </message>
    <message>
        <source>Cloudflare: Fehler%1</source>
        <translation>Cloudflare: error%1</translation>
    </message>
    <message>
        <source>HTTP-Status %1</source>
        <translation>HTTP status %1</translation>
    </message>
    <message>
        <source>abgelehnt (KO): Token und Namen prüfen</source>
        <translation>refused (KO): check the token and the name</translation>
    </message>
    <message>
        <source>leere Antwort</source>
        <translation>empty reply</translation>
    </message>
    <message>
        <source>unbekannte Antwort „%1“</source>
        <translation>unknown reply “%1”</translation>
    </message>
    <message>
        <source>Anmeldung abgelehnt (badauth): Benutzer und Passwort prüfen</source>
        <translation>login refused (badauth): check user and password</translation>
    </message>
    <message>
        <source>Name beim Anbieter unbekannt (nohost): den Namen prüfen</source>
        <translation>name unknown to the provider (nohost): check the name</translation>
    </message>
    <message>
        <source>kein vollständiger Name (notfqdn): den ganzen Namen eintragen</source>
        <translation>not a full name (notfqdn): enter the whole name</translation>
    </message>
    <message>
        <source>Programm vom Anbieter gesperrt (badagent): beim Anbieter nachfragen</source>
        <translation>program blocked by the provider (badagent): ask the provider</translation>
    </message>
    <message>
        <source>Name wegen Missbrauchs gesperrt (abuse): beim Anbieter freischalten lassen</source>
        <translation>name blocked for abuse (abuse): have the provider unblock it</translation>
    </message>
    <message>
        <source>Funktion nicht im Tarif (!donator): Einstellungen prüfen</source>
        <translation>feature not in your plan (!donator): check the settings</translation>
    </message>
    <message>
        <source>zu viele Namen (numhost): einen einzigen Namen eintragen</source>
        <translation>too many names (numhost): enter a single name</translation>
    </message>
    <message>
        <source>unbekannter Anbieter</source>
        <translation>unknown provider</translation>
    </message>
    <message>
        <source>keine Adresse des DynDNS2-Servers eingetragen</source>
        <translation>no address of the DynDNS2 server entered</translation>
    </message>
    <message>
        <source>%1 nimmt über DynDNS2 nur IPv4-Adressen an: AAAA abwählen</source>
        <translation>%1 takes only IPv4 addresses over DynDNS2: untick AAAA</translation>
    </message>
    <message>
        <source>Störung beim Anbieter (%1), frühestens in 30 Minuten wieder</source>
        <translation>fault at the provider (%1), next try in 30 minutes at the earliest</translation>
    </message>
    <message>
        <source>Anmeldung abgelehnt (HTTP-Status %1): Benutzer und Passwort prüfen</source>
        <translation>login refused (HTTP status %1): check user and password</translation>
    </message>
</context>
<context>
    <name>DnsSchedule</name>
    <message>
        <source>unverändert</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>ausgesetzt bis %1</source>
        <translation>paused until %1</translation>
    </message>
    <message>
        <source>folgt in einer Minute</source>
        <translation>follows within a minute</translation>
    </message>
</context>
<context>
    <name>DnsTrial</name>
    <message>
        <source>Die aktuelle %1-Adresse konnte nicht ermittelt werden%2.</source>
        <translation>The current %1 address could not be found%2.</translation>
    </message>
    <message>
        <source>%1: nicht gesendet, %2</source>
        <translation>%1: not sent, %2</translation>
    </message>
    <message>
        <source>%1: sende %2 an %3</source>
        <translation>%1: sending %2 to %3</translation>
    </message>
    <message>
        <source>%1: unbekannter Anbieter %2</source>
        <translation>%1: unknown provider %2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Der Zustand der DNS-Namen konnte nicht gespeichert werden: %1 (%2)</source>
        <translation>The state of the DNS names could not be saved: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>der Datenträger ist voll (%1)</source>
        <translation>the disk is full (%1)</translation>
    </message>
</context>
<context>
    <name>FollowUp</name>
    <message>
        <source>Der Verlauf %1 kann nicht geschrieben werden: %2</source>
        <translation>The history %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>Warnung: %1 (%2)</source>
        <translation>Warning: %1 (%2)</translation>
    </message>
    <message>
        <source>DNS geprüft</source>
        <translation>DNS verified</translation>
    </message>
</context>
<context>
    <name>FtpUpload</name>
    <message>
        <source>Das Zertifikat des Servers %1 ist nicht vertrauenswürdig (%2)</source>
        <translation>The certificate of the server %1 is not trusted (%2)</translation>
    </message>
    <message>
        <source>WARNUNG: Der Schlüssel des SFTP-Servers %1 hat sich geändert (bisher %2, jetzt %3). Nichts hochgeladen; der Server könnte ein anderer sein</source>
        <translation>WARNING: The key of the SFTP server %1 has changed (was %2, now %3). Nothing uploaded; the server may be a different one</translation>
    </message>
    <message>
        <source>Der Schlüssel des SFTP-Servers %1 ist unbekannt (%2 %3); bitte einmal mit &quot;Man. Update&quot; bestätigen</source>
        <translation>The key of the SFTP server %1 is unknown (%2 %3); please confirm it once with &quot;Update now&quot;</translation>
    </message>
    <message>
        <source>nicht überprüfbar</source>
        <translation>cannot be verified</translation>
    </message>
    <message>
        <source>Kein Speicherplatz mehr auf dem Server</source>
        <translation>No space left on the server</translation>
    </message>
    <message>
        <source>Ungültiger Servername (erlaubt sind ein Name oder eine Adresse, wahlweise mit :Port und mit ftp://, ftpes://, ftps:// oder sftp:// davor)</source>
        <translation>Invalid server name (allowed are a name or an address, optionally with :port and with ftp://, ftpes://, ftps:// or sftp:// in front)</translation>
    </message>
    <message>
        <source>Zugriff verweigert</source>
        <translation>Access denied</translation>
    </message>
    <message>
        <source>Der Server konnte keine Datenverbindung zu diesem PC aufbauen (aktives FTP hinter einem Router? Dann &quot;Passives FTP&quot; ankreuzen)</source>
        <translation>The server could not open a data connection to this PC (active FTP behind a router? Then tick &quot;Passive FTP&quot;)</translation>
    </message>
    <message>
        <source>Verzeichnis auf dem Server nicht gefunden oder nicht zugänglich</source>
        <translation>Folder not found on the server or not accessible</translation>
    </message>
    <message>
        <source>Der Server hat einen Befehl abgelehnt</source>
        <translation>The server refused a command</translation>
    </message>
    <message>
        <source>Der Server hat das Speichern abgelehnt (Zugriff verweigert)</source>
        <translation>The server refused to store the file (access denied)</translation>
    </message>
    <message>
        <source>Die Seitendatei konnte nicht gelesen werden</source>
        <translation>The page file could not be read</translation>
    </message>
    <message>
        <source>Anmeldung abgelehnt (Benutzername oder Passwort falsch)</source>
        <translation>Login refused (wrong user name or password)</translation>
    </message>
    <message>
        <source>Zeilenumbruch in Name, Verzeichnis oder Passwort nicht erlaubt</source>
        <translation>Line breaks are not allowed in name, folder or password</translation>
    </message>
    <message>
        <source>WARNUNG: Das Zertifikat des Servers %1 hat sich geändert (bisher %2, jetzt %3). Nichts hochgeladen; der Server könnte ein anderer sein</source>
        <translation>WARNING: The certificate of the server %1 has changed (was %2, now %3). Nothing uploaded; the server may be a different one</translation>
    </message>
    <message>
        <source>Der Server %1 konnte nicht überprüft werden (%2)</source>
        <translation>The server %1 could not be checked (%2)</translation>
    </message>
    <message>
        <source>Der Schlüssel des SFTP-Servers %1 (%2 %3) ist widerrufen (@revoked in %4). Nichts hochgeladen</source>
        <translation>The key of the SFTP server %1 (%2 %3) is revoked (@revoked in %4). Nothing uploaded</translation>
    </message>
    <message>
        <source>WARNUNG: Der Schlüssel des SFTP-Servers %1 ist von anderer Art als der bekannte (bisher %2 %3, jetzt %4 %5). Nichts hochgeladen; der Server könnte ein anderer sein</source>
        <translation>WARNING: The key of the SFTP server %1 is of another type than the known one (was %2 %3, now %4 %5). Nothing uploaded; the server may be a different one</translation>
    </message>
    <message>
        <source>Ungültiger Name auf dem Server: Er muss eine Datei benennen (etwa ip.html oder web/ip.html) und darf nicht auf / enden</source>
        <translation>Invalid name on the server: it must name a file (such as ip.html or web/ip.html) and must not end in /</translation>
    </message>
    <message>
        <source>Der Server hat die verschlüsselte Datenverbindung abgelehnt</source>
        <translation>The server refused the encrypted data connection</translation>
    </message>
    <message>
        <source>Zeitüberschreitung: seit %1 s kamen keine Daten mehr an</source>
        <translation>Timed out: no data arrived for %1 s</translation>
    </message>
    <message>
        <source>Der Übertragungsprozess endete unerwartet</source>
        <translation>The transfer process ended unexpectedly</translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>von Hand</source>
        <translation>by hand</translation>
    </message>
    <message>
        <source>Timer</source>
        <translation>timer</translation>
    </message>
    <message>
        <source>Adressänderung</source>
        <translation>address change</translation>
    </message>
    <message>
        <source>neuer Versuch</source>
        <translation>retry</translation>
    </message>
    <message>
        <source>erfolgreich</source>
        <translation>succeeded</translation>
    </message>
    <message>
        <source>unverändert</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>später</source>
        <translation>later</translation>
    </message>
    <message>
        <source>fehlgeschlagen</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>geprüft</source>
        <translation>verified</translation>
    </message>
    <message>
        <source>öffentliche Seite weicht ab</source>
        <translation>public page differs</translation>
    </message>
    <message>
        <source>öffentliche Seite nicht abrufbar</source>
        <translation>public page not reachable</translation>
    </message>
    <message>
        <source>DNS-Name zeigt eine andere Adresse</source>
        <translation>DNS name shows another address</translation>
    </message>
    <message>
        <source>DNS-Prüfung nicht möglich</source>
        <translation>DNS check not possible</translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message>
        <source>Verlauf</source>
        <translation>History</translation>
    </message>
    <message>
        <source>Zeit</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Anlass</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>Adressen</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>Ergebnis</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>DNS-Namen</source>
        <translation>DNS names</translation>
    </message>
    <message>
        <source>Seite</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>Prüfung</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Hook</source>
        <translation>Hook</translation>
    </message>
    <message>
        <source>Ergebnis %1</source>
        <translation>exit status %1</translation>
    </message>
    <message>
        <source>Neue Adresse</source>
        <translation>New address</translation>
    </message>
</context>
<context>
    <name>Hook</name>
    <message>
        <source>nach %1 Sekunden beendet</source>
        <translation>ended after %1 seconds</translation>
    </message>
    <message>
        <source>nicht gestartet: %1</source>
        <translation>not started: %1</translation>
    </message>
</context>
<context>
    <name>InetCtrl</name>
    <message>
        <source>Zeitüberschreitung bei der Anforderung</source>
        <translation>The request timed out</translation>
    </message>
    <message>
        <source>Antwort zu groß (mehr als %1 Bytes)</source>
        <translation>Reply too large (more than %1 bytes)</translation>
    </message>
    <message>
        <source>HTTP-Fehler %1</source>
        <translation>HTTP error %1</translation>
    </message>
    <message>
        <source>Name nicht aufgelöst</source>
        <translation>Name not resolved</translation>
    </message>
    <message>
        <source>Verbindung kann nicht hergestellt werden</source>
        <translation>Cannot connect</translation>
    </message>
    <message>
        <source>Die Verbindung mit dem Server wurde beendet</source>
        <translation>The connection with the server was closed</translation>
    </message>
    <message>
        <source>Sicherer Kanal konnte nicht aufgebaut werden</source>
        <translation>A secure channel could not be set up</translation>
    </message>
    <message>
        <source>Netzwerkfehler: %1</source>
        <translation>Network error: %1</translation>
    </message>
</context>
<context>
    <name>InfoFormFreeware</name>
    <message>
        <source> – Verbindet Ihren Heim-Web-Server mit dem Internet</source>
        <translation> – Connects your home web server to the Internet</translation>
    </message>
    <message>
        <source>Verbesserungsvorschläge sind mir immer gern willkommen. Weitere interessante Tools und Infos finden Sie auf meiner Web-Site unter %1</source>
        <translation>Suggestions for improvement are always welcome. You will find more interesting tools and information on my web site at %1</translation>
    </message>
    <message>
        <source>Ihre Software %1 unter %2</source>
        <translation>Your software %1 on %2</translation>
    </message>
    <message>
        <source>Info über %1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <source>Klicken Sie hier, um noch mehr interessante Quillsoft-Programme kennenzulernen ...</source>
        <translation>Click here to discover more interesting Quillsoft programs ...</translation>
    </message>
    <message>
        <source>Auf Quillsoft nach neuer &amp;Version dieser Software suchen</source>
        <translation>Look for a new &amp;version of this software at Quillsoft</translation>
    </message>
    <message>
        <source>&amp;E-Mail an Quillsoft schreiben</source>
        <translation>Write an &amp;email to Quillsoft</translation>
    </message>
    <message>
        <source>&amp;Fenster schliessen</source>
        <translation>&amp;Close window</translation>
    </message>
</context>
<context>
    <name>IpReportSearch</name>
    <message>
        <source>Name nicht aufgelöst</source>
        <translation>name not resolved</translation>
    </message>
    <message>
        <source>Verbindung abgelehnt</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>Zeitüberschreitung</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>Verbindung vom Server beendet</source>
        <translation>connection closed by the server</translation>
    </message>
    <message>
        <source>keine sichere Verbindung</source>
        <translation>no secure connection</translation>
    </message>
    <message>
        <source>zu viele Umleitungen</source>
        <translation>too many redirects</translation>
    </message>
    <message>
        <source>Umleitung auf unverschlüsseltes HTTP</source>
        <translation>redirect to unencrypted HTTP</translation>
    </message>
    <message>
        <source>Proxy-Fehler</source>
        <translation>proxy error</translation>
    </message>
    <message>
        <source>Netzwerkfehler %1</source>
        <translation>network error %1</translation>
    </message>
    <message>
        <source>(ohne Rechnername)</source>
        <translation>(no host name)</translation>
    </message>
    <message>
        <source>Antwort zu groß (mehr als %1 Bytes)</source>
        <translation>reply too large (more than %1 bytes)</translation>
    </message>
    <message>
        <source>keine IPv6-Adresse zum Namen</source>
        <translation>no IPv6 address for the name</translation>
    </message>
    <message>
        <source>Zertifikat abgelehnt</source>
        <translation>certificate refused</translation>
    </message>
    <message>
        <source>HTTP-Status %1</source>
        <translation>HTTP status %1</translation>
    </message>
    <message>
        <source>keine IPv6-Adresse in der Antwort</source>
        <translation>no IPv6 address in the reply</translation>
    </message>
    <message>
        <source>keine Adresse in der Antwort</source>
        <translation>no address in the reply</translation>
    </message>
    <message>
        <source>ungültige Adresse</source>
        <translation>invalid address</translation>
    </message>
    <message>
        <source>ausgesetzt bis %1</source>
        <translation>paused until %1</translation>
    </message>
    <message>
        <source>Zeitlimit der Suche erreicht, weitere Dienste nicht gefragt</source>
        <translation>time limit of the search reached, further services not asked</translation>
    </message>
    <message>
        <source>keine öffentliche Adresse (%1)</source>
        <translation>no public address (%1)</translation>
    </message>
</context>
<context>
    <name>MailInviteDlg</name>
    <message>
        <source>%1 - Einladungseinstellungen</source>
        <translation>%1 - Invitation settings</translation>
    </message>
    <message>
        <source>Absender-Authentifizierung</source>
        <translation>Sender authentication</translation>
    </message>
    <message>
        <source>Als Absender zu verwendende Centermail-Adresse</source>
        <translation>Centermail address to send from</translation>
    </message>
    <message>
        <source>Ihr Centermail-Passwort von der Seite &quot;Konto&quot;</source>
        <translation>Your Centermail password from the &quot;Account&quot; page</translation>
    </message>
    <message>
        <source>Sie kennen Centermail noch nicht?</source>
        <translation>New to Centermail?</translation>
    </message>
    <message>
        <source>Infos anfordern</source>
        <translation>Get information</translation>
    </message>
    <message>
        <source>Email-Empfänger, mehrere durch Leerzeichen trennen (max. 100 Zeichen)</source>
        <translation>Email recipients, several separated by blanks (max. 100 characters)</translation>
    </message>
    <message>
        <source>Ihre Nachricht, %IP% wird durch Ihre aktuelle IP ersetzt  (max. 300 Zeichen)</source>
        <translation>Your message, %IP% is replaced by your current IP  (max. 300 characters)</translation>
    </message>
    <message>
        <source>Postausgangsserver (SMTP):</source>
        <translation>Outgoing mail server (SMTP):</translation>
    </message>
    <message>
        <source>Leer: Versand über den Benachrichtigungsdienst. Sonst z. B. smtps://mail.example.org oder smtp://mail.example.org:587 (nur mit STARTTLS), mit Absender-Adresse und Passwort Ihres Mail-Kontos.</source>
        <translation>Empty: sent through the notification service. Otherwise e.g. smtps://mail.example.org or smtp://mail.example.org:587 (STARTTLS only), with your mail account&apos;s sender address and password.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Absender-Adresse</source>
        <translation>Sender address</translation>
    </message>
    <message>
        <source>Passwort</source>
        <translation>Password</translation>
    </message>
</context>
<context>
    <name>MailSend</name>
    <message>
        <source>Der Email-Empfänger „%1“ ist keine gültige Adresse. Bitte geben Sie vollständige Adressen wie name@example.org an, mehrere durch Leerzeichen getrennt.</source>
        <translation>The email recipient “%1” is not a valid address. Please enter complete addresses such as name@example.org, several separated by blanks.</translation>
    </message>
    <message>
        <source>Der Postausgangsserver „%1“ ist ungültig. Bitte geben Sie ihn als smtps://Servername oder smtp://Servername:Port an, z. B. smtps://mail.example.org oder smtp://mail.example.org:587.</source>
        <translation>The outgoing mail server “%1” is not valid. Please enter it as smtps://servername or smtp://servername:port, e.g. smtps://mail.example.org or smtp://mail.example.org:587.</translation>
    </message>
    <message>
        <source>Die Absender-Adresse „%1“ ist keine gültige Email-Adresse. Mit einem Postausgangsserver ist sie Absender und Anmeldename zugleich.</source>
        <translation>The sender address “%1” is not a valid email address. With an outgoing mail server it is both the sender and the login name.</translation>
    </message>
    <message>
        <source>Bitte geben Sie mindestens einen Email-Empfänger an.</source>
        <translation>Please enter at least one email recipient.</translation>
    </message>
    <message>
        <source>Der Server bietet keine Verschlüsselung (STARTTLS) an; ohne sie sendet Homeflag weder Passwort noch Nachricht (smtps:// versuchen?)</source>
        <translation>The server offers no encryption (STARTTLS); without it Homeflag sends neither password nor message (try smtps://?)</translation>
    </message>
    <message>
        <source>Das Zertifikat des Servers ist nicht vertrauenswürdig</source>
        <translation>The server&apos;s certificate is not trusted</translation>
    </message>
    <message>
        <source>Keine verschlüsselte Verbindung möglich (spricht der Server an diesem Port TLS? Sonst smtp:// versuchen)</source>
        <translation>No encrypted connection possible (does the server speak TLS on this port? Otherwise try smtp://)</translation>
    </message>
    <message>
        <source>Anmeldung abgelehnt (Adresse oder Passwort falsch)</source>
        <translation>Login refused (wrong address or password)</translation>
    </message>
    <message>
        <source>Ungültiger Postausgangsserver %1</source>
        <translation>Invalid outgoing mail server %1</translation>
    </message>
    <message>
        <source>Ungültige Absender-Adresse %1</source>
        <translation>Invalid sender address %1</translation>
    </message>
    <message>
        <source>Kein Email-Empfänger angegeben</source>
        <translation>No email recipient given</translation>
    </message>
    <message>
        <source>Ungültige Empfänger-Adresse %1</source>
        <translation>Invalid recipient address %1</translation>
    </message>
    <message>
        <source>Zeilenumbruch im Passwort nicht erlaubt</source>
        <translation>Line breaks are not allowed in the password</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Konfiguration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Steuerung</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>Name des FTP-Servers: </source>
        <translation>FTP server name: </translation>
    </message>
    <message>
        <source>&amp;Publisher aktiv</source>
        <translation>&amp;Publishing on</translation>
    </message>
    <message>
        <source>FTP-Verzeichnis (opt.): </source>
        <translation>FTP folder (opt.): </translation>
    </message>
    <message>
        <source>FTP-Benutzername: </source>
        <translation>FTP user name: </translation>
    </message>
    <message>
        <source>FTP-Passwort: </source>
        <translation>FTP password: </translation>
    </message>
    <message>
        <source>Datenaustausch: </source>
        <translation>Data transfer: </translation>
    </message>
    <message>
        <source>Lokale Wrapper-Datei: </source>
        <translation>Local wrapper file: </translation>
    </message>
    <message>
        <source>Name auf FTP-Server: </source>
        <translation>Name on FTP server: </translation>
    </message>
    <message>
        <source>Internetzugang: </source>
        <translation>Internet access: </translation>
    </message>
    <message>
        <source>N&amp;ormale Einwahl direkt über diesen PC</source>
        <translation>&amp;Dial-up directly from this PC</translation>
    </message>
    <message>
        <source>IP-Update: </source>
        <translation>IP update: </translation>
    </message>
    <message>
        <source>Nur einmal gleich nach der Ein&amp;wahl</source>
        <translation>Only once, right after &amp;connecting</translation>
    </message>
    <message>
        <source>Fest über &amp;Timer, alle</source>
        <translation>By &amp;timer, every</translation>
    </message>
    <message>
        <source>Minuten</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>Einladungen per Email: </source>
        <translation>Invitations by email: </translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Klicken Sie hier, um noch mehr interessante Quillsoft-Programme kennenzulernen ...</source>
        <translation>Click here to discover more interesting Quillsoft programs ...</translation>
    </message>
    <message>
        <source>Klicken Sie hier für die neuesten Infos des Zeitfolio-Magazins!</source>
        <translation>Click here for the latest news from Zeitfolio magazine!</translation>
    </message>
    <message>
        <source>Man. &amp;Update</source>
        <translation>&amp;Update now</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>He&amp;lp</translation>
    </message>
    <message>
        <source>&amp;Info</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>&amp;Ende</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>&amp;Ausblenden</source>
        <translation>&amp;Hide</translation>
    </message>
    <message>
        <source>Die Einstellungsdatei</source>
        <translation>The settings file</translation>
    </message>
    <message>
        <source>kann nicht gelesen werden (%1).</source>
        <translation>cannot be read (%1).</translation>
    </message>
    <message>
        <source>Homeflag beginnt mit leeren Angaben und überschreibt die Datei nicht; Ihre Änderungen werden erst gespeichert, wenn sie wieder lesbar ist.</source>
        <translation>Homeflag starts with empty settings and does not overwrite the file; your changes are saved only once it can be read again.</translation>
    </message>
    <message>
        <source>Die Einstellungen konnten nicht gespeichert werden:</source>
        <translation>The settings could not be saved:</translation>
    </message>
    <message>
        <source>IP-Wrapper-Datei auswählen</source>
        <translation>Choose the IP wrapper file</translation>
    </message>
    <message>
        <source>Alle (*.*)</source>
        <translation>All (*.*)</translation>
    </message>
    <message>
        <source>Die Online-Hilfe konnte leider nicht gefunden werden ...</source>
        <translation>Sorry, the online help could not be found ...</translation>
    </message>
    <message>
        <source>Bitte korrigieren Sie den Update-Intervall.</source>
        <translation>Please correct the update interval.</translation>
    </message>
    <message>
        <source>Wenn Sie %1 jetzt beenden, können Ihre Internetverbindungen</source>
        <translation>If you quit %1 now, your Internet connections</translation>
    </message>
    <message>
        <source>nicht mehr überwacht werden!</source>
        <translation>can no longer be watched!</translation>
    </message>
    <message>
        <source>Soll %1 wirklich beendet werden?</source>
        <translation>Do you really want to quit %1?</translation>
    </message>
    <message>
        <source>Server, Verzeichnis, Benutzername, Passwort, Wrapper-Datei, Name auf dem FTP-Server, Minuten</source>
        <translation>server, folder, user name, password, wrapper file, name on the FTP server, minutes</translation>
    </message>
    <message>
        <source>Absender, Passwort, Empfänger und Nachricht der Einladungen</source>
        <translation>sender, password, recipients and message of the invitations</translation>
    </message>
    <message>
        <source>Postausgangsserver der Einladungen</source>
        <translation>outgoing mail server of the invitations</translation>
    </message>
    <message>
        <source>Kennung dieser Installation</source>
        <translation>identifier of this installation</translation>
    </message>
    <message>
        <source>Einladungen per Email</source>
        <translation>invitations by email</translation>
    </message>
    <message>
        <source>Internetzugang</source>
        <translation>Internet access</translation>
    </message>
    <message>
        <source>IP-Update</source>
        <translation>IP update</translation>
    </message>
    <message>
        <source>Passives FTP</source>
        <translation>passive FTP</translation>
    </message>
    <message>
        <source>Publisher aktiv des Dienstes</source>
        <translation>the service&apos;s publishing on</translation>
    </message>
    <message>
        <source>ist beschädigt. Diese Einträge lassen sich nicht lesen: %1.</source>
        <translation>is damaged. These entries cannot be read: %1.</translation>
    </message>
    <message>
        <source>Homeflag beginnt für diese Angaben mit der Voreinstellung und lässt sie in der Datei unverändert; was Sie daran ändern, wird nicht gespeichert. Berichtigen oder löschen Sie die Zeilen von Hand, während Homeflag nicht läuft.</source>
        <translation>Homeflag starts with the defaults for these settings and leaves them unchanged in the file; what you change in them is not saved. Correct or delete the lines by hand while Homeflag is not running.</translation>
    </message>
    <message>
        <source>DNS-Name %1</source>
        <translation>DNS name %1</translation>
    </message>
    <message>
        <source>keine</source>
        <translation>none</translation>
    </message>
    <message>
        <source>1 Name</source>
        <translation>1 name</translation>
    </message>
    <message numerus="yes">
        <source>%n Namen</source>
        <translation>
            <numerusform>%n name</numerusform>
            <numerusform>%n names</numerusform>
        </translation>
    </message>
    <message>
        <source>DNS-Namen: </source>
        <translation>DNS names: </translation>
    </message>
    <message>
        <source>E&amp;rweitert...</source>
        <translation>Ad&amp;vanced...</translation>
    </message>
    <message>
        <source>Die Veröffentlichung läuft noch. Jetzt abbrechen und beenden?</source>
        <translation>The publication is still running. Cancel it and quit now?</translation>
    </message>
    <message>
        <source>Passives &amp;FTP</source>
        <translation>Pa&amp;ssive FTP</translation>
    </message>
    <message>
        <source>Über &amp;Netzwerk (LAN) oder DSL</source>
        <translation>Through &amp;network (LAN) or DSL</translation>
    </message>
    <message>
        <source>&amp;Ja</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>Auto&amp;start: </source>
        <translation>Aut&amp;ostart: </translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Verlauf...</source>
        <translation>&amp;History...</translation>
    </message>
    <message>
        <source>Fenster &amp;ausblenden</source>
        <translation>&amp;Hide window</translation>
    </message>
    <message>
        <source>Fenster &amp;zeigen</source>
        <translation>&amp;Show window</translation>
    </message>
    <message>
        <source>IP: %1</source>
        <translation>IP: %1</translation>
    </message>
</context>
<context>
    <name>NameCheck</name>
    <message>
        <source>keine Antwort des Resolvers in der Zeitgrenze</source>
        <translation>no answer from the resolver within the time limit</translation>
    </message>
    <message>
        <source>das Zertifikat des Resolvers ist nicht gültig</source>
        <translation>the resolver&apos;s certificate is not valid</translation>
    </message>
    <message>
        <source>keine Verbindung zum Resolver</source>
        <translation>no connection to the resolver</translation>
    </message>
    <message>
        <source>der Resolver antwortet mit HTTP-Status %1</source>
        <translation>the resolver answers with HTTP status %1</translation>
    </message>
    <message>
        <source>die Antwort des Resolvers ist zu groß</source>
        <translation>the resolver&apos;s reply is too large</translation>
    </message>
    <message>
        <source>den Namen gibt es dort nicht (NXDOMAIN)</source>
        <translation>the name does not exist there (NXDOMAIN)</translation>
    </message>
    <message>
        <source>der Resolver meldet %1</source>
        <translation>the resolver reports %1</translation>
    </message>
    <message>
        <source>der Resolver sendet %1</source>
        <translation>the resolver sends %1</translation>
    </message>
    <message>
        <source>kein %1-Eintrag statt %2</source>
        <translation>no %1 record instead of %2</translation>
    </message>
    <message>
        <source>%1 zeigt %2 statt %3</source>
        <translation>%1 shows %2 instead of %3</translation>
    </message>
    <message>
        <source>kein gültiger DNS-Name</source>
        <translation>not a valid DNS name</translation>
    </message>
</context>
<context>
    <name>Notifications</name>
    <message>
        <source>Die Seite ist jetzt öffentlich sichtbar</source>
        <translation>The page is now publicly visible</translation>
    </message>
    <message>
        <source>Neue Adresse veröffentlicht</source>
        <translation>New address published</translation>
    </message>
    <message>
        <source>Veröffentlichen fehlgeschlagen</source>
        <translation>Publishing failed</translation>
    </message>
    <message>
        <source>Veröffentlichen klappt wieder</source>
        <translation>Publishing works again</translation>
    </message>
    <message>
        <source>Die DNS-Namen zeigen jetzt die neue Adresse</source>
        <translation>The DNS names now show the new address</translation>
    </message>
</context>
<context>
    <name>OpenTarget</name>
    <message>
        <source> (über xdg-open aus dem Paket xdg-utils).</source>
        <translation> (through xdg-open from the package xdg-utils).</translation>
    </message>
    <message>
        <source>Die Online-Hilfe kann nicht angezeigt werden: Auf diesem System ist kein Browser eingerichtet</source>
        <translation>The online help cannot be shown: no browser is set up on this system</translation>
    </message>
    <message>
        <source>Sie finden die Hilfe in der Datei</source>
        <translation>You will find the help in the file</translation>
    </message>
    <message>
        <source>Die E-Mail an %1 kann nicht angelegt werden: Auf diesem System ist kein E-Mail-Programm eingerichtet</source>
        <translation>The email to %1 cannot be created: no email program is set up on this system</translation>
    </message>
    <message>
        <source>Betreff: </source>
        <translation>Subject: </translation>
    </message>
    <message>
        <source>Die Seite %1 kann nicht geöffnet werden: Auf diesem System ist kein Browser eingerichtet</source>
        <translation>The page %1 cannot be opened: no browser is set up on this system</translation>
    </message>
</context>
<context>
    <name>PageCheck</name>
    <message>
        <source>keine Antwort in der Zeitgrenze</source>
        <translation>no answer within the time limit</translation>
    </message>
    <message>
        <source>das Zertifikat ist nicht gültig</source>
        <translation>the certificate is not valid</translation>
    </message>
    <message>
        <source>keine Verbindung</source>
        <translation>no connection</translation>
    </message>
    <message>
        <source>HTTP-Status %1</source>
        <translation>HTTP status %1</translation>
    </message>
    <message>
        <source>dort steht eine andere Fassung der Seite (falscher Ordner, ein Cache oder eine alte Kopie?)</source>
        <translation>another version of the page is there (wrong folder, a cache or an old copy?)</translation>
    </message>
</context>
<context>
    <name>PageGen</name>
    <message>
        <source>Die Wrapper-Datei %1 wurde nicht gefunden.</source>
        <translation>The wrapper file %1 was not found.</translation>
    </message>
    <message>
        <source>Die Wrapper-Datei %1 kann nicht gelesen werden: %2</source>
        <translation>The wrapper file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>Die Seitendatei kann nicht geschrieben werden: %1</source>
        <translation>The page file cannot be written: %1</translation>
    </message>
    <message>
        <source>Die Wrapper-Datei %1 ist zu groß (%2, erlaubt sind höchstens 16 MiB)</source>
        <translation>The wrapper file %1 is too large (%2, at most 16 MiB are allowed)</translation>
    </message>
</context>
<context>
    <name>PublicationEvent</name>
    <message>
        <source>Noch keine Veröffentlichung aufgezeichnet</source>
        <translation>No publication on record yet</translation>
    </message>
    <message>
        <source>Die letzte Veröffentlichung ist fehlgeschlagen</source>
        <translation>The last publication failed</translation>
    </message>
    <message>
        <source>Die öffentliche Seite zeigt nicht, was hochgeladen wurde</source>
        <translation>The public page does not show what was uploaded</translation>
    </message>
    <message>
        <source>Die letzte Veröffentlichung ist älter, als das Update-Intervall erlaubt</source>
        <translation>The last publication is older than the update interval allows</translation>
    </message>
    <message>
        <source>In Ordnung</source>
        <translation>All right</translation>
    </message>
    <message>
        <source>Ein DNS-Name zeigt nicht die veröffentlichte Adresse</source>
        <translation>A DNS name does not show the published address</translation>
    </message>
</context>
<context>
    <name>Publisher</name>
    <message>
        <source>Die aktuelle IP lautet %1 ... starte FTP-Upload ...</source>
        <translation>The current IP is %1 ... starting FTP upload ...</translation>
    </message>
    <message>
        <source>Fehler beim Email-Versand: %1</source>
        <translation>Error sending the email: %1</translation>
    </message>
    <message>
        <source>Ausgestellt für: %1</source>
        <translation>Issued to: %1</translation>
    </message>
    <message>
        <source>SHA-256-Fingerabdruck:</source>
        <translation>SHA-256 fingerprint:</translation>
    </message>
    <message>
        <source>Vergleichen Sie den Fingerabdruck mit dem, den Ihr Anbieter nennt. Soll Homeflag genau diesem Zertifikat für diesen Server künftig vertrauen?</source>
        <translation>Compare the fingerprint with the one your provider gives. Should Homeflag trust exactly this certificate for this server from now on?</translation>
    </message>
    <message>
        <source>Der SFTP-Server %1 ist noch unbekannt.</source>
        <translation>The SFTP server %1 is not known yet.</translation>
    </message>
    <message>
        <source>Schlüssel: %1</source>
        <translation>Key: %1</translation>
    </message>
    <message>
        <source>Fingerabdruck: %1</source>
        <translation>Fingerprint: %1</translation>
    </message>
    <message>
        <source>Vergleichen Sie den Fingerabdruck mit dem, den Ihr Anbieter nennt. Soll der Schlüssel gespeichert und dem Server künftig vertraut werden?</source>
        <translation>Compare the fingerprint with the one your provider gives. Should the key be saved and the server be trusted from now on?</translation>
    </message>
    <message>
        <source>Hat Ihr Anbieter den Schlüssel wirklich geändert, löschen Sie die Zeile dieses Servers aus der Datei %1 und bestätigen Sie den neuen Schlüssel mit &quot;Man. Update&quot;.</source>
        <translation>If your provider really changed the key, delete this server&apos;s line from the file %1 and confirm the new key with &quot;Update now&quot;.</translation>
    </message>
    <message>
        <source>%1 und %2</source>
        <translation>%1 and %2</translation>
    </message>
    <message>
        <source>Soll der Name der lokalen Wrapper-Datei (%1)\nfür die hochzuladende Datei übernommen werden?\n\n(Achten Sie bitte auf Gross-/Kleinschreibung)</source>
        <translation>Should the name of the local wrapper file (%1)\nbe used for the uploaded file?\n\n(Please mind upper and lower case)</translation>
    </message>
    <message>
        <source>Es läuft bereits ein IP-Update ... bitte warten</source>
        <translation>An IP update is already running ... please wait</translation>
    </message>
    <message>
        <source>Automatisches IP-Publishing ist NICHT aktiviert</source>
        <translation>Automatic IP publishing is NOT switched on</translation>
    </message>
    <message>
        <source>Die Angaben über den Server, Ihre Kennung oder das Passwort sind nicht vollständig - bitte überprüfen.</source>
        <translation>The details of the server, your user name or the password are incomplete - please check.</translation>
    </message>
    <message>
        <source>Bitte Login-Angaben prüfen!</source>
        <translation>Please check the login details!</translation>
    </message>
    <message>
        <source>Die aktuelle IPv6-Adresse konnte nicht ermittelt werden (Hat Ihr Anschluss IPv6? Ggf. sind die IPv6-IP-Server nicht erreichbar.)</source>
        <translation>The current IPv6 address could not be found (Does your connection have IPv6? The IPv6 IP servers may be out of reach.)</translation>
    </message>
    <message>
        <source>Die aktuelle IPv6-Adresse konnte nicht ermittelt werden (Hat der PC eine öffentliche IPv6-Adresse? Sind Sie online?)</source>
        <translation>The current IPv6 address could not be found (Does the PC have a public IPv6 address? Are you online?)</translation>
    </message>
    <message>
        <source>Die aktuelle IP konnte nicht ermittelt werden (Ggf. ist der Quillsoft-IP-Server down. Sind Sie online?)</source>
        <translation>The current IP could not be found (the IP report services may be down. Are you online?)</translation>
    </message>
    <message>
        <source>Die aktuelle IP konnte nicht ermittelt werden (Ist der PC bereits ins Internet EINGEWÄHLT? Sind Sie online?)</source>
        <translation>The current IP could not be found (Is the PC already DIALED IN to the Internet? Are you online?)</translation>
    </message>
    <message>
        <source>Angegebene Wrapper-Datei nicht gefunden, daher kein Upload möglich.</source>
        <translation>The given wrapper file was not found, so no upload is possible.</translation>
    </message>
    <message>
        <source>Die aktuelle IP lautet %1, IP-Daten hochgeladen</source>
        <translation>The current IP is %1, IP data uploaded</translation>
    </message>
    <message>
        <source>deaktiviert</source>
        <translation>inactive</translation>
    </message>
    <message>
        <source>aktiviert</source>
        <translation>active</translation>
    </message>
    <message>
        <source>IP im Update</source>
        <translation>updating IP</translation>
    </message>
    <message>
        <source>FTP-Upload-Problem: %1</source>
        <translation>FTP upload problem: %1</translation>
    </message>
    <message>
        <source>WARNUNG: Das Zertifikat des Servers %1 hat sich GEÄNDERT.</source>
        <translation>WARNING: The certificate of the server %1 has CHANGED.</translation>
    </message>
    <message>
        <source>Neuer SHA-256-Fingerabdruck:</source>
        <translation>New SHA-256 fingerprint:</translation>
    </message>
    <message>
        <source>Bisher vertrauter Fingerabdruck:</source>
        <translation>Fingerprint trusted so far:</translation>
    </message>
    <message>
        <source>Grund: %1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>Ein anderer Server könnte sich als Ihrer ausgeben. Vertrauen Sie dem neuen Zertifikat nur, wenn Ihr Anbieter es erneuert hat und genau diesen Fingerabdruck nennt. Soll Homeflag künftig diesem neuen Zertifikat vertrauen?</source>
        <translation>Another server may be posing as yours. Trust the new certificate only if your provider renewed it and gives exactly this fingerprint. Should Homeflag trust this new certificate from now on?</translation>
    </message>
    <message>
        <source>Das Zertifikat des Servers %1 ist nicht vertrauenswürdig.</source>
        <translation>The certificate of the server %1 is not trusted.</translation>
    </message>
    <message>
        <source>unbekannter Anbieter %1</source>
        <translation>unknown provider %1</translation>
    </message>
    <message>
        <source>Die aktuelle IP lautet %1 ... aktualisiere DNS-Namen ...</source>
        <translation>The current IP is %1 ... updating DNS names ...</translation>
    </message>
    <message>
        <source>Die aktuelle IP lautet %1</source>
        <translation>The current IP is %1</translation>
    </message>
    <message>
        <source>, DNS: %1</source>
        <translation>, DNS: %1</translation>
    </message>
    <message>
        <source>Lokale Wrapper-Datei</source>
        <translation>Local wrapper file</translation>
    </message>
    <message>
        <source>Name auf FTP-Server</source>
        <translation>Name on FTP server</translation>
    </message>
    <message>
        <source>Das Feld &quot;%1&quot; ist leer - bitte ausfüllen.</source>
        <translation>The box &quot;%1&quot; is empty - please fill it in.</translation>
    </message>
    <message>
        <source>vom IP-Dienst %1 ermittelt</source>
        <translation>from the IP service %1</translation>
    </message>
    <message>
        <source>vom Router (NAT-PMP) ermittelt</source>
        <translation>from the router (NAT-PMP)</translation>
    </message>
    <message>
        <source>vom Router (UPnP) ermittelt</source>
        <translation>from the router (UPnP)</translation>
    </message>
    <message>
        <source>Router: %1</source>
        <translation>Router: %1</translation>
    </message>
    <message>
        <source>Kein eigenes öffentliches IPv4: Der Router hat die geteilte Adresse %1 (Carrier-grade NAT, DS-Lite); über IPv4 erreichen Besucher diesen PC nicht</source>
        <translation>No public IPv4 address of its own: the router has the shared address %1 (carrier-grade NAT, DS-Lite); visitors cannot reach this PC over IPv4</translation>
    </message>
    <message>
        <source>Kein eigenes öffentliches IPv4: Der Router hat die private Adresse %1 (doppeltes NAT); über IPv4 erreichen Besucher diesen PC nicht</source>
        <translation>No public IPv4 address of its own: the router has the private address %1 (double NAT); visitors cannot reach this PC over IPv4</translation>
    </message>
    <message>
        <source>Kein eigenes öffentliches IPv4: Der Router hat %1, das Internet sieht %2 (doppeltes NAT); über IPv4 erreichen Besucher diesen PC nicht</source>
        <translation>No public IPv4 address of its own: the router has %1, the Internet sees %2 (double NAT); visitors cannot reach this PC over IPv4</translation>
    </message>
    <message>
        <source>Abhilfe: %IP6% im Wrapper (IPv6) oder beim Anbieter eine öffentliche IPv4-Adresse erfragen</source>
        <translation>What helps: %IP6% in the wrapper (IPv6), or ask the provider for a public IPv4 address</translation>
    </message>
    <message>
        <source>Die aktuelle IP lautet %1 ... FTP-Upload %2 % ...</source>
        <translation>The current IP is %1 ... FTP upload %2 % ...</translation>
    </message>
    <message>
        <source>Veröffentlichung abgebrochen</source>
        <translation>Publication cancelled</translation>
    </message>
</context>
<context>
    <name>Retry</name>
    <message>
        <source> – nächster Versuch um %1</source>
        <translation> – next attempt at %1</translation>
    </message>
    <message>
        <source> – nächster Versuch am %1 um %2</source>
        <translation> – next attempt on %1 at %2</translation>
    </message>
</context>
<context>
    <name>RouterSearch</name>
    <message>
        <source>Zeitlimit</source>
        <translation>time limit</translation>
    </message>
    <message>
        <source>kein lokales Netz</source>
        <translation>no local network</translation>
    </message>
    <message>
        <source>kein UPnP-Router antwortet</source>
        <translation>no UPnP router answers</translation>
    </message>
    <message>
        <source>keine Gerätebeschreibung</source>
        <translation>no device description</translation>
    </message>
    <message>
        <source>kein WAN-Dienst in der Gerätebeschreibung</source>
        <translation>no WAN service in the device description</translation>
    </message>
    <message>
        <source>Antwort zu groß</source>
        <translation>reply too large</translation>
    </message>
    <message>
        <source>keine Verbindung</source>
        <translation>no connection</translation>
    </message>
    <message>
        <source>keine Adresse in der Antwort</source>
        <translation>no address in the reply</translation>
    </message>
    <message>
        <source>NAT-PMP: kein Gateway im lokalen Netz</source>
        <translation>NAT-PMP: no gateway in the local network</translation>
    </message>
    <message>
        <source>NAT-PMP: kein Socket</source>
        <translation>NAT-PMP: no socket</translation>
    </message>
    <message>
        <source>NAT-PMP: keine Antwort von %1</source>
        <translation>NAT-PMP: no answer from %1</translation>
    </message>
    <message>
        <source>NAT-PMP: Fehler %1</source>
        <translation>NAT-PMP: error %1</translation>
    </message>
    <message>
        <source>SOAP-Fehler</source>
        <translation>SOAP fault</translation>
    </message>
</context>
<context>
    <name>ServerName</name>
    <message>
        <source>&quot;%1&quot; ist kein Servername. Möglich sind: name, name:port, ftp://, ftpes://, ftps:// oder sftp:// vor dem Namen.</source>
        <translation>&quot;%1&quot; is not a server name. Possible are: name, name:port, ftp://, ftpes://, ftps:// or sftp:// before the name.</translation>
    </message>
</context>
<context>
    <name>ServerTrust</name>
    <message>
        <source>selbst signiert</source>
        <translation>self-signed</translation>
    </message>
    <message>
        <source>von einer unbekannten Stelle ausgestellt</source>
        <translation>issued by an unknown authority</translation>
    </message>
    <message>
        <source>für einen anderen Namen ausgestellt</source>
        <translation>issued for a different name</translation>
    </message>
    <message>
        <source>noch nicht gültig</source>
        <translation>not yet valid</translation>
    </message>
    <message>
        <source>zurückgezogen</source>
        <translation>revoked</translation>
    </message>
    <message>
        <source>nicht überprüfbar</source>
        <translation>cannot be verified</translation>
    </message>
    <message>
        <source>keine Antwort</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>AUTH TLS abgelehnt</source>
        <translation>AUTH TLS refused</translation>
    </message>
    <message>
        <source>keine verschlüsselte Verbindung</source>
        <translation>no encrypted connection</translation>
    </message>
    <message>
        <source>abgelaufen</source>
        <translation>expired</translation>
    </message>
</context>
<context>
    <name>SettingNames</name>
    <message>
        <source>Unbekannte Einstellung &quot;%1&quot;. Bekannt sind: %2</source>
        <translation>Unknown setting &quot;%1&quot;. Known are: %2</translation>
    </message>
    <message>
        <source>Das Update-Intervall ist eine Zahl von 1 bis 9999 (Minuten).</source>
        <translation>The update interval is a number from 1 to 9999 (minutes).</translation>
    </message>
    <message>
        <source>Die Wrapper-Datei &quot;%1&quot; gibt es nicht.</source>
        <translation>The wrapper file &quot;%1&quot; does not exist.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; ist keine Email-Adresse wie name@example.org.</source>
        <translation>&quot;%1&quot; is not an email address like name@example.org.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; ist kein Postausgangsserver. Möglich sind smtps://name oder smtp://name:port.</source>
        <translation>&quot;%1&quot; is not an outgoing mail server. Possible are smtps://name or smtp://name:port.</translation>
    </message>
    <message>
        <source>%1 ist &quot;%2&quot; oder &quot;dialin&quot;.</source>
        <translation>%1 is &quot;%2&quot; or &quot;dialin&quot;.</translation>
    </message>
    <message>
        <source>%1 ist 1 (ja) oder 0 (nein).</source>
        <translation>%1 is 1 (yes) or 0 (no).</translation>
    </message>
    <message>
        <source>die Kennung dieser Installation</source>
        <translation>the identifier of this installation</translation>
    </message>
    <message>
        <source>Der Eintrag %1 (%2) in der Einstellungsdatei %3 ist beschädigt und kann nicht gelesen werden. Homeflag lässt ihn unverändert; berichtigen oder löschen Sie die Zeile &quot;%1=&quot; von Hand.</source>
        <translation>The entry %1 (%2) in the settings file %3 is damaged and cannot be read. Homeflag leaves it unchanged; correct or delete the line &quot;%1=&quot; by hand.</translation>
    </message>
    <message>
        <source>Der Postausgangsserver wird nicht gesetzt: Die gespeicherte Absender-Adresse &quot;%1&quot; (invite-sender) ist keine Email-Adresse wie name@example.org, mit einem Postausgangsserver aber Absender und Anmeldename zugleich. Setzen Sie zuerst invite-sender.</source>
        <translation>The outgoing mail server is not set: the stored sender address &quot;%1&quot; (invite-sender) is no email address like name@example.org, but with an outgoing mail server it is sender and login name at once. Set invite-sender first.</translation>
    </message>
    <message>
        <source>Unbekannter Anbieter &quot;%1&quot;. Bekannt sind: %2</source>
        <translation>Unknown provider &quot;%1&quot;. Known are: %2</translation>
    </message>
    <message>
        <source>Der eigene DynDNS2-Server braucht seine Adresse: --server https://dyndns.example.org/nic/update</source>
        <translation>An own DynDNS2 server needs its address: --server https://dyndns.example.org/nic/update</translation>
    </message>
    <message>
        <source>--server ist eine https-Adresse ohne Benutzer und Passwort, etwa https://dyndns.example.org/nic/update.</source>
        <translation>--server is an https address without user and password, such as https://dyndns.example.org/nic/update.</translation>
    </message>
    <message>
        <source>%1 braucht den Benutzernamen: --user NAME</source>
        <translation>%1 needs the user name: --user NAME</translation>
    </message>
    <message>
        <source>%1 braucht keinen Benutzernamen, nur den Token (--secret -).</source>
        <translation>%1 needs no user name, only the token (--secret -).</translation>
    </message>
    <message>
        <source>--allow-create gilt nur für Cloudflare.</source>
        <translation>--allow-create applies to Cloudflare only.</translation>
    </message>
    <message>
        <source>--both-in-myip gilt nur für den eigenen DynDNS2-Server.</source>
        <translation>--both-in-myip applies to an own DynDNS2 server only.</translation>
    </message>
    <message>
        <source>DNS-Name %1</source>
        <translation>DNS name %1</translation>
    </message>
    <message>
        <source>%1 ist &quot;auto&quot;, &quot;router&quot; oder &quot;services&quot;.</source>
        <translation>%1 is &quot;auto&quot;, &quot;router&quot; or &quot;services&quot;.</translation>
    </message>
    <message>
        <source>Der eigene DynDNS2-Server braucht seine Adresse, etwa https://dyndns.example.org/nic/update.</source>
        <translation>An own DynDNS2 server needs its address, such as https://dyndns.example.org/nic/update.</translation>
    </message>
    <message>
        <source>Die Server-Adresse ist eine https-Adresse ohne Benutzer und Passwort, etwa https://dyndns.example.org/nic/update.</source>
        <translation>The server address is an https address without user and password, such as https://dyndns.example.org/nic/update.</translation>
    </message>
    <message>
        <source>%1 braucht den Benutzernamen.</source>
        <translation>%1 needs the user name.</translation>
    </message>
    <message>
        <source>%1 braucht keinen Benutzernamen, nur den Token.</source>
        <translation>%1 needs no user name, only the token.</translation>
    </message>
    <message>
        <source>Im Hook fehlt ein schließendes &quot;.</source>
        <translation>The hook lacks a closing &quot;.</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>kein temporärer Ordner vorhanden (TMPDIR prüfen)</source>
        <translation>no temporary folder (check TMPDIR)</translation>
    </message>
    <message>
        <source>an ihrer Stelle steht ein Ordner</source>
        <translation>a folder is in its place</translation>
    </message>
    <message>
        <source>keine Leseberechtigung</source>
        <translation>no permission to read it</translation>
    </message>
    <message>
        <source>kein Schreibzugriff auf die Datei oder ihren Ordner</source>
        <translation>no write access to the file or its folder</translation>
    </message>
    <message>
        <source>ein anderer Vorgang speichert gerade (Sperrdatei %1)</source>
        <translation>another process is saving it right now (lock file %1)</translation>
    </message>
    <message>
        <source>die Sperrdatei %1 lässt sich nicht anlegen</source>
        <translation>the lock file %1 cannot be created</translation>
    </message>
    <message>
        <source>an ihrer Stelle steht ein Gerät statt einer Datei</source>
        <translation>a device is in its place instead of a file</translation>
    </message>
    <message>
        <source>an ihrer Stelle steht eine benannte Pipe (FIFO) statt einer Datei</source>
        <translation>a named pipe (FIFO) is in its place instead of a file</translation>
    </message>
    <message>
        <source>an ihrer Stelle steht ein Socket statt einer Datei</source>
        <translation>a socket is in its place instead of a file</translation>
    </message>
    <message>
        <source>an ihrer Stelle steht keine gewöhnliche Datei</source>
        <translation>something other than a regular file is in its place</translation>
    </message>
    <message>
        <source>%1; sie verweist auf %2</source>
        <translation>%1; it links to %2</translation>
    </message>
    <message>
        <source>das Dateisystem ist nur lesbar eingehängt</source>
        <translation>the file system is mounted read-only</translation>
    </message>
    <message>
        <source>kein Platz mehr auf dem Datenträger</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>das Speicherkontingent (Quota) ist erschöpft</source>
        <translation>the disk quota is exhausted</translation>
    </message>
    <message>
        <source>ihr Ordner fehlt</source>
        <translation>its folder is missing</translation>
    </message>
    <message>
        <source>ein Teil ihres Pfades ist kein Ordner</source>
        <translation>a part of its path is not a folder</translation>
    </message>
    <message>
        <source>ihre symbolischen Verweise bilden eine Schleife</source>
        <translation>its symbolic links form a loop</translation>
    </message>
    <message>
        <source>Ein-/Ausgabefehler des Datenträgers</source>
        <translation>input/output error of the disk</translation>
    </message>
    <message>
        <source>Der Wert darf keinen Tabulator enthalten.</source>
        <translation>The value must not contain a tab.</translation>
    </message>
    <message>
        <source>Der Wert darf keinen Zeilenumbruch enthalten.</source>
        <translation>The value must not contain a line break.</translation>
    </message>
    <message>
        <source>Der Wert darf keine Steuerzeichen enthalten (hier U+%1).</source>
        <translation>The value must not contain control characters (here U+%1).</translation>
    </message>
    <message>
        <source>Das Zeichen &quot;%1&quot; (U+%2) kann Homeflag nicht speichern: Die Einstellungen fassen nur die Zeichen von Windows-1252 (westeuropäische Schrift).</source>
        <translation>Homeflag cannot store the character &quot;%1&quot; (U+%2): the settings hold only the characters of Windows-1252 (Western European script).</translation>
    </message>
    <message>
        <source>&quot;%1&quot; ist kein DNS-Name wie heim.example.org: Teile aus Buchstaben, Ziffern und Bindestrichen, durch Punkte getrennt.</source>
        <translation>&quot;%1&quot; is no DNS name such as home.example.org: parts of letters, digits and hyphens, separated by dots.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; ist nur ein Teil eines Namens: Bitte den ganzen Namen eintragen, etwa %1.dedyn.io.</source>
        <translation>&quot;%1&quot; is only part of a name: please enter the whole name, such as %1.dedyn.io.</translation>
    </message>
    <message>
        <source>Die öffentliche Adresse der Seite ist eine http- oder https-Adresse ohne Benutzer und Passwort, etwa https://example.org/heim.html.</source>
        <translation>The public address of the page is an http or https address without user and password, such as https://example.org/heim.html.</translation>
    </message>
    <message>
        <source>Der DNS-over-HTTPS-Resolver ist eine https-Adresse ohne Benutzer und Passwort, etwa %1.</source>
        <translation>The DNS-over-HTTPS resolver is an https address without user and password, such as %1.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Hilfe: homeflag --help</source>
        <translation>Help: homeflag --help</translation>
    </message>
    <message>
        <source>Kein Desktop gefunden: Homeflag kann sein Fenster ohne erreichbare Anzeige (DISPLAY oder WAYLAND_DISPLAY) nicht öffnen. Ohne Fenster läuft es mit &quot;homeflag --headless&quot;, als Dienst mit &quot;systemctl --user enable --now homeflag&quot;; &quot;homeflag --help&quot; nennt die Befehle.</source>
        <translation>No desktop found: Homeflag cannot open its window without a reachable display (DISPLAY or WAYLAND_DISPLAY). Without a window it runs with &quot;homeflag --headless&quot;, as a service with &quot;systemctl --user enable --now homeflag&quot;; &quot;homeflag --help&quot; lists the commands.</translation>
    </message>
    <message>
        <source>Der Desktop-Teil von Homeflag ist nicht installiert: das Fenster kommt mit dem Paket homeflag-desktop (&quot;sudo apt install homeflag-desktop&quot;). Ohne Fenster läuft Homeflag mit &quot;homeflag --headless&quot;; &quot;homeflag --help&quot; nennt die Befehle.</source>
        <translation>The desktop part of Homeflag is not installed: the window comes with the package homeflag-desktop (&quot;sudo apt install homeflag-desktop&quot;). Without a window Homeflag runs with &quot;homeflag --headless&quot;; &quot;homeflag --help&quot; lists the commands.</translation>
    </message>
</context>
</TS>
