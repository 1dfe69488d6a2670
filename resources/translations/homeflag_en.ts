<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>DesktopMain</name>
    <message>
        <source>%1 wird bereits ausgeführt.</source>
        <translation>%1 is already running.</translation>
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
        <source>Der Postausgangsserver Ihres Mail-Kontos, z. B. smtps://mail.example.org oder smtp://mail.example.org:587 (nur mit STARTTLS). Leer: Versand über den Benachrichtigungsdienst.</source>
        <translation>Your mail account&apos;s outgoing server, e.g. smtps://mail.example.org or smtp://mail.example.org:587 (STARTTLS only). Empty: sent through the notification service.</translation>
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
        <source>&amp;Passives FTP</source>
        <translation>Pa&amp;ssive FTP</translation>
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
        <source>&amp;Über Netzwerk (LAN) oder DSL</source>
        <translation>Through &amp;network (LAN) or DSL</translation>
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
        <source>J&amp;a</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Autostart: </source>
        <translation>Autostart: </translation>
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
        <source>Die Anwendung ist noch aktiv! Wollen Sie wirklich jetzt abbrechen?</source>
        <translation>The application is still at work! Do you really want to cancel now?</translation>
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
</TS>
