<?php // SPDX-License-Identifier: CC-BY-SA-4.0
// Homeflag-Musterdatei: Weiterleitung per PHP, für Webspace mit PHP.
// Homeflag setzt beim Hochladen überall dort, wo unten der Platzhalter steht
// (IP zwischen zwei Prozentzeichen), die aktuelle IP-Adresse ein.
// Diese Kommentare sieht kein Besucher: PHP gibt sie nicht aus.
// Anpassen:
// - Einen anderen Port schreiben Sie direkt hinter den Platzhalter,
//   zum Beispiel ":8080"; einen Unterordner hinter den Schrägstrich.
// - Vor "<?php" darf nichts stehen, auch keine Leerzeile: sonst schickt der
//   Server schon Text, und die Weiterleitung scheitert.
// - Code 302 (vorübergehend), weil sich die Adresse wieder ändern wird:
//   Browser sollen sich das Ziel nicht dauerhaft merken.
header('Location: http://%IP%/', true, 302);
header('Cache-Control: no-store');
exit;
