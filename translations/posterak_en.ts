<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="cs">
<context>
    <name>AccountEditor</name>
    <message>
        <source>Nepřístupné</source>
        <translation>Unavailable</translation>
    </message>
    <message>
        <source>Vyberte v seznamu účet, do kterého se mají změny zapsat.</source>
        <translation>Select the account in the list that the changes should go to.</translation>
    </message>
    <message>
        <source>Poškozený soubor %1 se nepodařilo zálohovat do %2; účty nebyly uloženy.</source>
        <translation>The damaged file %1 could not be backed up to %2; the accounts were not saved.</translation>
    </message>
    <message>
        <source>Prodleva musí být celé číslo minut od 1 do 32767.</source>
        <translation>The interval must be a whole number of minutes from 1 to 32767.</translation>
    </message>
</context>
<context>
    <name>AccountFile</name>
    <message>
        <source>Soubor účtů je poškozený: řádek %1 %2</source>
        <translation>The account file is damaged: line %1 %2</translation>
    </message>
    <message>
        <source>Účet č. %1</source>
        <translation>Account no. %1</translation>
    </message>
    <message>
        <source>Účet č. %1 („%2“)</source>
        <translation>Account no. %1 (“%2”)</translation>
    </message>
    <message>
        <source>název</source>
        <translation>name</translation>
    </message>
    <message>
        <source>uživatel</source>
        <translation>user</translation>
    </message>
    <message>
        <source>heslo</source>
        <translation>password</translation>
    </message>
    <message>
        <source>prodleva</source>
        <translation>interval</translation>
    </message>
    <message>
        <source>%1: pole „%2“ je delší než %3 znaků.</source>
        <translation>%1: the field “%2” is longer than %3 characters.</translation>
    </message>
    <message>
        <source>%1: pole „%2“ obsahuje konec řádku.</source>
        <translation>%1: the field “%2” contains a line break.</translation>
    </message>
    <message>
        <source>%1: pole „%2“ obsahuje znak, který nelze uložit v kódování Windows-1250.</source>
        <translation>%1: the field “%2” contains a character that cannot be stored in the Windows-1250 encoding.</translation>
    </message>
    <message>
        <source>je delší než %1 znaků.</source>
        <translation>is longer than %1 characters.</translation>
    </message>
    <message>
        <source>Soubor účtů nelze dočíst: %1</source>
        <translation>The account file cannot be read to its end: %1</translation>
    </message>
    <message>
        <source>není text v kódování Windows-1250.</source>
        <translation>is not text in the Windows-1250 encoding.</translation>
    </message>
    <message>
        <source>Soubor účtů má víc než %1 účtů; další nebyly načteny.</source>
        <translation>The account file has more than %1 accounts; the rest were not loaded.</translation>
    </message>
    <message>
        <source>Soubor %1 nelze otevřít: %2</source>
        <translation>The file %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>Účtů je víc než %1; soubor účtů je neuloží.</source>
        <translation>There are more than %1 accounts; the account file cannot store them.</translation>
    </message>
    <message>
        <source>Soubor účtů se nepodařilo zapsat: %1</source>
        <translation>The account file could not be written: %1</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zapsat: %2</source>
        <translation>The file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>Souboru %1 nelze nastavit práva: %2</source>
        <translation>The permissions of the file %1 cannot be set: %2</translation>
    </message>
</context>
<context>
    <name>AccountTable</name>
    <message>
        <source>Název</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Účet</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Uživ.</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Prodleva</source>
        <translation>Interval</translation>
    </message>
</context>
<context>
    <name>AddStartup</name>
    <message>
        <source>Spuštění při startu</source>
        <translation>Start automatically</translation>
    </message>
    <message>
        <source>Od této chvíle se bude POP3 Posterak spouštět při každém startu Windows.</source>
        <translation>From now on POP3 Posterak will start every time Windows starts.</translation>
    </message>
    <message>
        <source>Od této chvíle se bude POP3 Posterak spouštět při každém přihlášení.</source>
        <translation>From now on POP3 Posterak will start every time you log in.</translation>
    </message>
    <message>
        <source>&amp;Spouštět po startu Windows</source>
        <translation>&amp;Start with Windows</translation>
    </message>
    <message>
        <source>&amp;Spouštět po přihlášení</source>
        <translation>&amp;Start after login</translation>
    </message>
    <message>
        <source>POP3 Posterak se nepodařilo nastavit ke spouštění při startu.

%1</source>
        <translation>POP3 Posterak could not be set to start automatically.

%1</translation>
    </message>
    <message>
        <source>Spouštění POP3 Posterak po přihlášení se nepodařilo zrušit.

%1</source>
        <translation>POP3 Posterak could not be stopped from starting after login.

%1</translation>
    </message>
    <message>
        <source>POP3 Posterak se už nebude spouštět po přihlášení.</source>
        <translation>POP3 Posterak will no longer start after login.</translation>
    </message>
    <message>
        <source>Spouštění po startu Windows se v programu neruší.</source>
        <translation>Starting with Windows is not turned off in the program.</translation>
    </message>
</context>
<context>
    <name>AutostartEntry</name>
    <message>
        <source>Cestu k programu se nepodařilo zjistit.</source>
        <translation>The path of the program could not be found.</translation>
    </message>
    <message>
        <source>Cesta k programu %1 nebo ke složce dat %2 obsahuje řídicí znaky.</source>
        <translation>The path of the program %1 or of the data folder %2 contains control characters.</translation>
    </message>
    <message>
        <source>Složku %1 nelze vytvořit.</source>
        <translation>The folder %1 cannot be created.</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zapsat: %2</source>
        <translation>The file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>Soubor %1 nelze odstranit: %2</source>
        <translation>The file %1 cannot be removed: %2</translation>
    </message>
</context>
<context>
    <name>BackOff</name>
    <message>
        <source>Další pokus v %1.</source>
        <translation>Next attempt at %1.</translation>
    </message>
    <message>
        <source>d. M.</source>
        <translation>d MMM</translation>
    </message>
    <message>
        <source>Další pokus %1 v %2.</source>
        <translation>Next attempt on %1 at %2.</translation>
    </message>
</context>
<context>
    <name>BalloonText</name>
    <message>
        <source>… a další účty (%1)</source>
        <translation>… and more accounts (%1)</translation>
    </message>
    <message numerus="yes">
        <source>Na účtu &apos;%1&apos; máte %n zpráv.</source>
        <translation>
            <numerusform>You have %n message in account &apos;%1&apos;.</numerusform>
            <numerusform>You have %n messages in account &apos;%1&apos;.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Celkem: %n zpráv na všech účtech.</source>
        <translation>
            <numerusform>Total: %n message in all accounts.</numerusform>
            <numerusform>Total: %n messages in all accounts.</numerusform>
        </translation>
    </message>
    <message>
        <source>Klikněte na ikonu pro stažení.</source>
        <translation>Click the icon to download.</translation>
    </message>
</context>
<context>
    <name>CertificatePins</name>
    <message>
        <source>soubor %1 s certifikáty, kterým důvěřujete, nelze přečíst</source>
        <translation>the file %1 with the certificates you trust cannot be read</translation>
    </message>
    <message>
        <source>soubor %1 s certifikáty, kterým důvěřujete, je poškozený (řádek %2)</source>
        <translation>the file %1 with the certificates you trust is damaged (line %2)</translation>
    </message>
    <message>
        <source>neplatný server nebo otisk certifikátu</source>
        <translation>invalid server or certificate fingerprint</translation>
    </message>
    <message>
        <source>server %1 port %2 nemá žádný certifikát, kterému důvěřujete</source>
        <translation>server %1 port %2 has no certificate you trust</translation>
    </message>
    <message>
        <source>soubor %1 nelze zapsat: %2</source>
        <translation>the file %1 cannot be written: %2</translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>Soubor %1 je jen pro čtení.</source>
        <translation>The file %1 is read-only.</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zapsat: %2</source>
        <translation>The file %1 cannot be written: %2</translation>
    </message>
</context>
<context>
    <name>CredentialsProvider</name>
    <message>
        <source>klíčenka zůstala zamčená</source>
        <translation>the keyring stayed locked</translation>
    </message>
    <message>
        <source>klíčenka není k dispozici</source>
        <translation>no keyring is available</translation>
    </message>
    <message>
        <source>klíčenka ho nemá</source>
        <translation>the keyring does not have it</translation>
    </message>
    <message>
        <source>klíčenka neodpověděla do %1 s; čeká možná na odemčení, které nikdo nepotvrdil</source>
        <translation>the keyring did not answer within %1 s; it may be waiting to be unlocked by someone who is not there</translation>
    </message>
    <message>
        <source>klíčenka selhala</source>
        <translation>the keyring failed</translation>
    </message>
    <message>
        <source>Klíčenka nepřijala obnovený přihlašovací token (%1); po ukončení programu se bude nutné přihlásit znovu.</source>
        <translation>The keyring did not take the renewed sign-in token (%1); once the program ends, you will have to sign in again.</translation>
    </message>
</context>
<context>
    <name>DataDir</name>
    <message>
        <source>Složka s daty %1 patří jinému uživateli (%2); Posterak do ní svá hesla neuloží. Použijte vlastní složku.</source>
        <translation>The data folder %1 belongs to another user (%2); Posterak will not keep its passwords there. Use a folder of your own.</translation>
    </message>
    <message>
        <source>Do složky s daty %1 smějí zapisovat i jiní uživatelé; Posterak do ní svá hesla neuloží. Odeberte jim právo zápisu (chmod go-w).</source>
        <translation>Other users may write to the data folder %1; Posterak will not keep its passwords there. Take their write permission away (chmod go-w).</translation>
    </message>
</context>
<context>
    <name>DeleteJob</name>
    <message>
        <source>Server smazání nepotvrdil.</source>
        <translation>The server did not confirm the deletion.</translation>
    </message>
    <message>
        <source>Tyto zprávy se nepodařilo smazat:
</source>
        <translation>These messages could not be deleted:
</translation>
    </message>
    <message>
        <source>
%1, zpráva %2 (%3): %4</source>
        <translation>
%1, message %2 (%3): %4</translation>
    </message>
</context>
<context>
    <name>DisplayText</name>
    <message>
        <source>%1,%2 s</source>
        <extracomment>Seconds with one decimal: %1 the whole seconds, %2 the tenths.</extracomment>
        <translation>%1.%2 s</translation>
    </message>
</context>
<context>
    <name>EngineModule</name>
    <message>
        <source>soubor %1 chybí</source>
        <translation>the file %1 is missing</translation>
    </message>
    <message>
        <source>Nelze načíst modul programu %1: %2</source>
        <translation>Cannot load the program&apos;s module %1: %2</translation>
    </message>
    <message>
        <source>modul je jiné verze než program</source>
        <translation>the module is of another version than the program</translation>
    </message>
</context>
<context>
    <name>HeaderJob</name>
    <message>
        <source>V souhrnu není vybrána žádná zpráva.</source>
        <translation>No message is selected in the summary.</translation>
    </message>
</context>
<context>
    <name>IniSettings</name>
    <message>
        <source>Soubor %1 nelze zapsat.</source>
        <translation>The file %1 cannot be written.</translation>
    </message>
    <message>
        <source>Soubor %1 je poškozený.</source>
        <translation>The file %1 is damaged.</translation>
    </message>
</context>
<context>
    <name>Keyring</name>
    <message>
        <source>sezení nemá žádnou sběrnici D-Bus</source>
        <translation>the session has no D-Bus session bus</translation>
    </message>
    <message>
        <source>tajný údaj je pro Správce pověření příliš dlouhý</source>
        <translation>the secret is too long for the Credential Manager</translation>
    </message>
</context>
<context>
    <name>LoginChange</name>
    <message>
        <source>Heslo účtu %1 se nepodařilo vzít z klíčenky (%2); zadejte ho.</source>
        <translation>The password of account %1 could not be taken from the keyring (%2); type it in.</translation>
    </message>
    <message>
        <source>Klíčenka údaje účtu %1 nepřijala: %2</source>
        <translation>The keyring did not take the credentials of account %1: %2</translation>
    </message>
    <message>
        <source>Změna je uložena, ale klíčenka si údaje účtu %1 ponechala (%2); odstraňte je v ní ručně.</source>
        <translation>The change is saved, but the keyring kept the credentials of account %1 (%2); remove them from it by hand.</translation>
    </message>
</context>
<context>
    <name>LoginMethod</name>
    <message>
        <source>Heslo</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Heslo v klíčence</source>
        <translation>Password in the keyring</translation>
    </message>
    <message>
        <source>Google</source>
        <translation>Google</translation>
    </message>
    <message>
        <source>Microsoft</source>
        <translation>Microsoft</translation>
    </message>
    <message>
        <source>Gmail s dvoufázovým ověřením přijme jen heslo aplikace (Účet Google → Zabezpečení → Hesla aplikací), nebo zvolte přihlášení Google.</source>
        <translation>With 2-Step Verification, Gmail accepts only an app password (Google Account → Security → App passwords), or choose Google sign-in.</translation>
    </message>
    <message>
        <source>Seznam.cz se dvoufázovým ověřením přijme jen heslo aplikace (Nastavení účtu → Hesla pro aplikace).</source>
        <translation>With two-factor login, Seznam.cz accepts only an application password (Account settings → Application passwords).</translation>
    </message>
</context>
<context>
    <name>MailClientLauncher</name>
    <message>
        <source>Není nastaven žádný výchozí poštovní program.</source>
        <translation>No default mail program is set.</translation>
    </message>
    <message>
        <source>Poštovní program se nepodařilo spustit.</source>
        <translation>The mail program could not be started.</translation>
    </message>
    <message>
        <source> (Program %1 chybí; je v balíku xdg-utils.)</source>
        <translation> (The program %1 is missing; it is in the package xdg-utils.)</translation>
    </message>
    <message>
        <source>Výchozí poštovní program se nepodařilo včas zjistit.</source>
        <translation>The default mail program could not be found in time.</translation>
    </message>
</context>
<context>
    <name>MailHandOver</name>
    <message>
        <source>Ve Windows není nastaven výchozí poštovní program, který umí stáhnout poštu (Simple MAPI).</source>
        <translation>Windows has no default mail client that can download mail (Simple MAPI).</translation>
    </message>
    <message>
        <source>Stažení pošty bylo zrušeno.</source>
        <translation>The download of mail was cancelled.</translation>
    </message>
    <message>
        <source>Poštovní program poštu nestáhl (Simple MAPI, chyba %1).</source>
        <translation>The mail client did not download the mail (Simple MAPI, error %1).</translation>
    </message>
</context>
<context>
    <name>MailboxKey</name>
    <message>
        <source>Účet zprávy už v seznamu účtů není (byl přejmenován, změněn nebo odstraněn).</source>
        <translation>The message’s account is no longer in the account list (it was renamed, changed or removed).</translation>
    </message>
</context>
<context>
    <name>OAuthSignIn</name>
    <message>
        <source>Přihlášení se nepodařilo. Okno můžete zavřít.</source>
        <translation>Sign-in failed. You can close this window.</translation>
    </message>
    <message>
        <source>Přihlášení proběhlo. Okno můžete zavřít a vrátit se do Posteraku.</source>
        <translation>You are signed in. You can close this window and return to Posterak.</translation>
    </message>
</context>
<context>
    <name>RoundDisplay</name>
    <message>
        <source>Kontrola</source>
        <translation>Checking</translation>
    </message>
    <message>
        <source>Nečinný</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>Chyba</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>KONTROLA</source>
        <translation>CHECKING</translation>
    </message>
    <message>
        <source>NEČINNÝ</source>
        <translation>IDLE</translation>
    </message>
    <message>
        <source>Bez připojení</source>
        <translation>Offline</translation>
    </message>
</context>
<context>
    <name>ServerAddress</name>
    <message>
        <source>Neplatná adresa serveru: </source>
        <translation>Invalid server address: </translation>
    </message>
    <message>
        <source>adresa je prázdná</source>
        <translation>the address is empty</translation>
    </message>
    <message>
        <source>neznámý protokol „%1“</source>
        <translation>unknown protocol “%1”</translation>
    </message>
    <message>
        <source>chybí „]“</source>
        <translation>“]” is missing</translation>
    </message>
    <message>
        <source>za „]“ smí být jen port</source>
        <translation>only a port may follow “]”</translation>
    </message>
    <message>
        <source>chybí číslo portu</source>
        <translation>the port number is missing</translation>
    </message>
    <message>
        <source>v hranatých závorkách smí být jen adresa IPv6</source>
        <translation>only an IPv6 address may be in square brackets</translation>
    </message>
    <message>
        <source>neplatná adresa IPv6</source>
        <translation>invalid IPv6 address</translation>
    </message>
    <message>
        <source>neplatný název serveru</source>
        <translation>invalid server name</translation>
    </message>
    <message>
        <source>neplatné číslo portu</source>
        <translation>invalid port number</translation>
    </message>
</context>
<context>
    <name>SessionError</name>
    <message>
        <source>Server nelze najít</source>
        <translation>Server not found</translation>
    </message>
    <message>
        <source>Nelze se připojit k serveru</source>
        <translation>Cannot connect to the server</translation>
    </message>
    <message>
        <source>Server neodpověděl včas</source>
        <translation>The server did not answer in time</translation>
    </message>
    <message>
        <source>Zabezpečené spojení (TLS) selhalo</source>
        <translation>The secure connection (TLS) failed</translation>
    </message>
    <message>
        <source>Server odmítl přihlášení</source>
        <translation>The server refused the login</translation>
    </message>
    <message>
        <source>Schránka je právě používána</source>
        <translation>The mailbox is in use</translation>
    </message>
    <message>
        <source>Chyba protokolu POP3</source>
        <translation>POP3 protocol error</translation>
    </message>
    <message>
        <source>Zpráva už na serveru není</source>
        <translation>The message is no longer on the server</translation>
    </message>
    <message>
        <source>Spojení bylo ukončeno</source>
        <translation>The connection was closed</translation>
    </message>
    <message>
        <source>řádek odpovědi je příliš dlouhý</source>
        <translation>a reply line is too long</translation>
    </message>
    <message>
        <source>odpověď serveru je příliš dlouhá</source>
        <translation>the server’s reply is too long</translation>
    </message>
    <message>
        <source>server neodpověděl +OK ani -ERR</source>
        <translation>the server answered neither +OK nor -ERR</translation>
    </message>
    <message>
        <source>server poslal data, o která klient nežádal</source>
        <translation>the server sent data the client did not ask for</translation>
    </message>
    <message>
        <source>server poslal data před zahájením TLS</source>
        <translation>the server sent data before TLS began</translation>
    </message>
    <message>
        <source>neplatná odpověď na STAT</source>
        <translation>invalid reply to STAT</translation>
    </message>
    <message>
        <source>server nečekaně ukončil spojení</source>
        <translation>the server closed the connection unexpectedly</translation>
    </message>
    <message>
        <source>spojení trvalo příliš dlouho</source>
        <translation>the connection took too long</translation>
    </message>
    <message>
        <source>nelze načíst certifikát autority</source>
        <translation>the authority certificate cannot be loaded</translation>
    </message>
    <message>
        <source>neočekávané zahájení TLS</source>
        <translation>unexpected start of TLS</translation>
    </message>
    <message>
        <source>příkaz nelze v tomto stavu poslat</source>
        <translation>the command cannot be sent in this state</translation>
    </message>
    <message>
        <source>certifikát serveru vydala neznámá autorita</source>
        <translation>the server’s certificate was issued by an unknown authority</translation>
    </message>
    <message>
        <source>certifikát si server podepsal sám, nevydala ho žádná autorita</source>
        <translation>the server signed its certificate itself; no authority issued it</translation>
    </message>
    <message>
        <source>certifikát serveru už vypršel nebo ještě neplatí</source>
        <translation>the server’s certificate has expired or is not valid yet</translation>
    </message>
    <message>
        <source>certifikát serveru byl vydán pro jiné jméno serveru</source>
        <translation>the server’s certificate was issued for another server name</translation>
    </message>
    <message>
        <source>certifikát serveru není platný</source>
        <translation>the server’s certificate is not valid</translation>
    </message>
    <message>
        <source>certifikát serveru se změnil od chvíle, kdy jste mu začali důvěřovat</source>
        <translation>the server’s certificate has changed since you began to trust it</translation>
    </message>
    <message>
        <source>server nenabízí zabezpečené spojení</source>
        <translation>the server offers no secure connection</translation>
    </message>
    <message>
        <source>účet je nastaven na nešifrované spojení (pop3://)</source>
        <translation>the account is set to an unencrypted connection (pop3://)</translation>
    </message>
    <message>
        <source>server spojení odmítl</source>
        <translation>the server refused the connection</translation>
    </message>
    <message>
        <source>server odmítl STLS</source>
        <translation>the server refused STLS</translation>
    </message>
    <message>
        <source>server dříve nabízel šifrované spojení, teď ho nenabízí; heslo nebylo odesláno, spojení může někdo podvrhnout</source>
        <translation>the server used to offer an encrypted connection and now does not; the password was not sent, someone may be tampering with the connection</translation>
    </message>
    <message>
        <source>chybí uživatelské jméno nebo heslo</source>
        <translation>the user name or password is missing</translation>
    </message>
    <message>
        <source>uživatelské jméno nebo heslo obsahuje nepovolené znaky</source>
        <translation>the user name or password contains characters that are not allowed</translation>
    </message>
    <message>
        <source>server neřekl počet zpráv</source>
        <translation>the server did not say how many messages there are</translation>
    </message>
    <message>
        <source>server hlásí nepřijatelný počet zpráv (%1)</source>
        <translation>the server reports an impossible number of messages (%1)</translation>
    </message>
    <message>
        <source>server odmítl LIST</source>
        <translation>the server refused LIST</translation>
    </message>
    <message>
        <source>neplatná odpověď na LIST</source>
        <translation>invalid reply to LIST</translation>
    </message>
    <message>
        <source>server neumí UIDL, zprávu nelze ověřit</source>
        <translation>the server does not support UIDL; the message cannot be verified</translation>
    </message>
    <message>
        <source>server smazání nepotvrdil</source>
        <translation>the server did not confirm the deletion</translation>
    </message>
    <message>
        <source> (důvěřujete otisku %1, server teď předložil %2)</source>
        <translation> (you trust the fingerprint %1, the server now presented %2)</translation>
    </message>
    <message>
        <source>žádný certifikát</source>
        <translation>no certificate</translation>
    </message>
    <message>
        <source> (otisk SHA-256 %1)</source>
        <translation> (SHA-256 fingerprint %1)</translation>
    </message>
    <message>
        <source>Přihlášení nebylo šifrováno (server nenabízí TLS).</source>
        <translation>The login was not encrypted (the server offers no TLS).</translation>
    </message>
    <message>
        <source>Přihlaste se znovu</source>
        <translation>Sign in again</translation>
    </message>
    <message>
        <source>přihlášení přes Google nebo Microsoft vyžaduje šifrované spojení (TLS)</source>
        <translation>signing in with Google or Microsoft needs an encrypted connection (TLS)</translation>
    </message>
    <message>
        <source>server nenabízí přihlášení přes OAuth2</source>
        <translation>the server does not offer OAuth2 sign-in</translation>
    </message>
    <message>
        <source>server nepřijal přístupový token (vypršel nebo byl odvolán); v okně Účty zvolte Přihlásit…</source>
        <translation>the server did not accept the access token (it expired or was revoked); choose Sign in… in the Accounts window</translation>
    </message>
    <message>
        <source>přístup nezahrnuje poštu POP3; v okně Účty zvolte Přihlásit… a povolte přístup k poště</source>
        <translation>the access does not include POP3 mail; choose Sign in… in the Accounts window and allow access to mail</translation>
    </message>
    <message>
        <source>server odmítl přihlášení přes OAuth2 (%1)</source>
        <translation>the server refused the OAuth2 sign-in (%1)</translation>
    </message>
    <message>
        <source>účet ještě není přihlášen; v okně Účty zvolte Přihlásit…</source>
        <translation>the account is not signed in yet; choose Sign in… in the Accounts window</translation>
    </message>
    <message>
        <source>přístup k účtu vypršel nebo byl odvolán; v okně Účty zvolte Přihlásit…</source>
        <translation>access to the account expired or was revoked; choose Sign in… in the Accounts window</translation>
    </message>
    <message>
        <source>přihlášení v prohlížeči bylo odmítnuto (%1)</source>
        <translation>the sign-in in the browser was refused (%1)</translation>
    </message>
    <message>
        <source>Přihlášení se nepodařilo</source>
        <translation>The sign-in failed</translation>
    </message>
    <message>
        <source>Klíčenka nevydala přihlašovací údaje</source>
        <translation>The keyring did not give the credentials</translation>
    </message>
    <message>
        <source>Účet nelze zkontrolovat</source>
        <translation>The account cannot be checked</translation>
    </message>
    <message>
        <source>přístupový token od %1 smí jen na jeho servery (%2); server účtu je jiný, a tak token nebyl odeslán</source>
        <translation>an access token from %1 may go only to its servers (%2); the account’s server is another, so the token was not sent</translation>
    </message>
    <message>
        <source>přihlašovací stránka vrátila chybu (%1)</source>
        <translation>the sign-in page answered with an error (%1)</translation>
    </message>
    <message>
        <source>prohlížeč se do %1 minut nevrátil s přihlášením; zkuste to znovu</source>
        <translation>the browser did not come back with a sign-in within %1 minutes; try again</translation>
    </message>
    <message>
        <source>nelze otevřít místní port, na který se prohlížeč vrací (%1)</source>
        <translation>the local port the browser comes back to cannot be opened (%1)</translation>
    </message>
    <message>
        <source>přihlašovací server nepřijal kód, který přinesl prohlížeč (%1)</source>
        <translation>the sign-in server did not accept the code the browser brought (%1)</translation>
    </message>
    <message>
        <source>přihlašovací server nelze zastihnout (%1)</source>
        <translation>the sign-in server cannot be reached (%1)</translation>
    </message>
    <message>
        <source>přihlašovací server odpověděl chybou (%1)</source>
        <translation>the sign-in server answered with an error (%1)</translation>
    </message>
    <message>
        <source>tato kopie programu nemá přihlašování přes %1 nastavené; zvolte přihlášení heslem, nebo zapište identifikátor aplikace (client id) do posterak.ini (viz README)</source>
        <translation>this copy of the program has no sign-in with %1 set up; choose a password login, or write the application’s identifier (client id) into posterak.ini (see README)</translation>
    </message>
    <message>
        <source>; nový certifikát ale ověřila certifikační autorita, které systém důvěřuje (%1), takže ho nejspíš jen obnovil správce serveru</source>
        <translation>; but a certificate authority the system trusts vouches for the new certificate (%1), so most likely the server’s administrator only renewed it</translation>
    </message>
    <message>
        <source>Tento certifikát ověřila certifikační autorita, které systém důvěřuje: důvěřovat mu zvlášť není potřeba. Důvěřovaný certifikát se navíc odmítne, až ho server obnoví, dokud nebudete důvěřovat i novému.</source>
        <translation>A certificate authority the system trusts vouches for this certificate: there is no need to trust it on its own. A trusted certificate is also refused once the server renews it, until you trust the new one too.</translation>
    </message>
    <message>
        <source>Přihlášení nebylo šifrováno (účet je nastaven na nešifrované spojení pop3://).</source>
        <translation>The login was not encrypted (the account asks for an unencrypted connection, pop3://).</translation>
    </message>
    <message>
        <source>Server nabízí šifrované spojení, ale program si to nemohl zapamatovat: %1</source>
        <translation>The server offers an encrypted connection, but the program could not remember it: %1</translation>
    </message>
</context>
<context>
    <name>StatusDisplay</name>
    <message>
        <source>NEČINNÝ</source>
        <translation>IDLE</translation>
    </message>
</context>
<context>
    <name>SummaryEffects</name>
    <message>
        <source>STAHOVÁNÍ</source>
        <translation>DOWNLOADING</translation>
    </message>
    <message>
        <source>NEČINNÝ</source>
        <translation>IDLE</translation>
    </message>
</context>
<context>
    <name>SummaryList</name>
    <message>
        <source>(bez odesílatele)</source>
        <translation>(no sender)</translation>
    </message>
    <message>
        <source>(bez předmětu)</source>
        <translation>(no subject)</translation>
    </message>
    <message>
        <source>Účet</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Od</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Předmět</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>ID v účtu</source>
        <translation>ID in account</translation>
    </message>
</context>
<context>
    <name>TlsMemory</name>
    <message>
        <source>Soubor %1 nelze zapsat: %2</source>
        <translation>The file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>Soubor %1 nelze zapsat: jiný proces ho drží zamčený.</source>
        <translation>The file %1 cannot be written: another process holds it locked.</translation>
    </message>
</context>
<context>
    <name>TokenClient</name>
    <message>
        <source>neplatná odpověď</source>
        <translation>invalid answer</translation>
    </message>
    <message>
        <source>odpověď je příliš dlouhá</source>
        <translation>the answer is too long</translation>
    </message>
</context>
<context>
    <name>TrayController</name>
    <message>
        <source>Nová zpráva</source>
        <translation>New message</translation>
    </message>
</context>
<context>
    <name>WriteRunValue</name>
    <message>
        <source>Hodnotu „%1“ nelze zapsat do klíče Run v HKEY_LOCAL_MACHINE (%2) ani v HKEY_CURRENT_USER (%3).</source>
        <translation>The value “%1” cannot be written to the Run key in HKEY_LOCAL_MACHINE (%2) nor in HKEY_CURRENT_USER (%3).</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Nelze spustit</source>
        <translation>Cannot start</translation>
    </message>
    <message>
        <source>POP3 Posterak je již spuštěn!</source>
        <translation>POP3 Posterak is already running!</translation>
    </message>
</context>
<context>
    <name>posterak-cli</name>
    <message>
        <source>Heslo: </source>
        <translation>Password: </translation>
    </message>
</context>
<context>
    <name>posterak::AccountRowMenu</name>
    <message>
        <source>Certifikát serveru…</source>
        <translation>Server certificate…</translation>
    </message>
</context>
<context>
    <name>posterak::CertificateWindow</name>
    <message>
        <source>Certifikát serveru</source>
        <translation>Server certificate</translation>
    </message>
    <message>
        <source>d. M. yyyy H:mm</source>
        <translation>yyyy-MM-dd HH:mm</translation>
    </message>
    <message>
        <source>Vydán pro:</source>
        <translation>Issued to:</translation>
    </message>
    <message>
        <source>Vydal:</source>
        <translation>Issued by:</translation>
    </message>
    <message>
        <source>Alternativní jména:</source>
        <translation>Alternative names:</translation>
    </message>
    <message>
        <source>Platný od:</source>
        <translation>Valid from:</translation>
    </message>
    <message>
        <source>Platný do:</source>
        <translation>Valid until:</translation>
    </message>
    <message>
        <source>Otisk SHA-256:</source>
        <translation>SHA-256 fingerprint:</translation>
    </message>
    <message>
        <source>Důvěřovaný otisk:</source>
        <translation>Trusted fingerprint:</translation>
    </message>
    <message>
        <source>Vydavatelé:</source>
        <translation>Issuers:</translation>
    </message>
    <message>
        <source>Podrobnosti:</source>
        <translation>Details:</translation>
    </message>
    <message>
        <source>Zkusit znovu</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Důvěřovat tomuto certifikátu</source>
        <translation>Trust this certificate</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Účet „%1“, server %2</source>
        <translation>Account “%1”, server %2</translation>
    </message>
    <message>
        <source>Připojuji se k serveru…</source>
        <translation>Connecting to the server…</translation>
    </message>
    <message>
        <source>Tomuto certifikátu důvěřujete.</source>
        <translation>You trust this certificate.</translation>
    </message>
    <message>
        <source>(server poslal jen svůj certifikát)</source>
        <translation>(the server sent only its own certificate)</translation>
    </message>
    <message>
        <source>Serveru %1 už důvěřujete s jiným certifikátem.

Dosavadní otisk: %2
Nový otisk: %3

Důvěřovat místo něj tomuto certifikátu?</source>
        <translation>You already trust the server %1 with another certificate.

Current fingerprint: %2
New fingerprint: %3

Trust this certificate instead?</translation>
    </message>
    <message>
        <source>Certifikát se nepodařilo uložit: %1</source>
        <translation>The certificate could not be saved: %1</translation>
    </message>
    <message>
        <source>Tomuto certifikátu teď důvěřujete; příští kontrola účtu ho přijme.</source>
        <translation>You now trust this certificate; the next check of the account will accept it.</translation>
    </message>
    <message>
        <source>Certifikát je platný: ověřila ho certifikační autorita, které systém důvěřuje; důvěřovat mu zvlášť není potřeba.</source>
        <translation>The certificate is valid: a certificate authority the system trusts vouches for it; there is no need to trust it on its own.</translation>
    </message>
    <message>
        <source>Přesto důvěřovat jen tomuto certifikátu?</source>
        <translation>Trust only this certificate all the same?</translation>
    </message>
</context>
<context>
    <name>posterak::Info</name>
    <message>
        <source>O programu POP3 Posterak</source>
        <translation>About POP3 Posterak</translation>
    </message>
    <message>
        <source>Svobodný program pro kontrolu pošty POP3.</source>
        <translation>Free program for checking POP3 mail.</translation>
    </message>
    <message>
        <source>&amp;Navštívit </source>
        <translation>&amp;Visit </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Verze %1.%2 (sestavení: %3)</source>
        <translation>Version %1.%2 (build: %3)</translation>
    </message>
</context>
<context>
    <name>posterak::Konfigurace</name>
    <message>
        <source>Konfigurace</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>POP3 TimeOut (doba, jakou mám max. čekat na odezvu)</source>
        <translation>POP3 time-out (the longest I wait for an answer)</translation>
    </message>
    <message>
        <source>Doba, po jakou mám zobrazovat informační bublinu</source>
        <translation>How long I show the notification</translation>
    </message>
    <message>
        <source>Upozorňovat jen na nové zprávy</source>
        <translation>Announce only new messages</translation>
    </message>
</context>
<context>
    <name>posterak::Posterak</name>
    <message>
        <source>Účty</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>&amp;Posterak</source>
        <translation>&amp;Posterak</translation>
    </message>
    <message>
        <source>&amp;Definovat účty</source>
        <translation>&amp;Define accounts</translation>
    </message>
    <message>
        <source>&amp;Zkontrolovat hned</source>
        <translation>&amp;Check now</translation>
    </message>
    <message>
        <source>I&amp;nformace</source>
        <translation>A&amp;bout</translation>
    </message>
    <message>
        <source>&amp;Konec</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Souhrn</source>
        <translation>&amp;Summary</translation>
    </message>
    <message>
        <source>&amp;Nastavení</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>&amp;Konfigurovat</source>
        <translation>&amp;Configure</translation>
    </message>
    <message>
        <source>Maximalizovat</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Zkontrolovat hned</source>
        <translation>Check now</translation>
    </message>
    <message>
        <source>Ukončit POP3 Posterak</source>
        <translation>Quit POP3 Posterak</translation>
    </message>
    <message>
        <source>Souhrn</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>Konec</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Opravdu chcete POP3 Posterak ukončit?</source>
        <translation>Do you really want to quit POP3 Posterak?</translation>
    </message>
    <message>
        <source>Chyba</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>posterak::Program</name>
    <message>
        <source>Nečinný</source>
        <translation>Idle</translation>
    </message>
</context>
<context>
    <name>posterak::Summary</name>
    <message>
        <source>Souhrn</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>Čekající zprávy</source>
        <translation>Waiting messages</translation>
    </message>
    <message>
        <source>Mažu zprávu, čekejte prosím ...</source>
        <translation>Deleting the message, please wait ...</translation>
    </message>
    <message>
        <source>Vla&amp;stnosti</source>
        <translation>P&amp;roperties</translation>
    </message>
    <message>
        <source>&amp;Odstranit vybrané</source>
        <translation>&amp;Delete selected</translation>
    </message>
    <message>
        <source>&amp;Vše stáhnout</source>
        <translation>Download &amp;all</translation>
    </message>
    <message>
        <source>Smazat zprávy</source>
        <translation>Delete messages</translation>
    </message>
    <message>
        <source>Opravdu chcete vybrané zprávy smazat?</source>
        <translation>Do you really want to delete the selected messages?</translation>
    </message>
</context>
<context>
    <name>posterak::Ucty</name>
    <message>
        <source>Účty</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>%1

Zobrazeny jsou jen účty, které se podařilo přečíst. Při uložení zůstane původní soubor zachován jako ucty.dat.bak.</source>
        <translation>%1

Only the accounts that could be read are shown. When you save, the original file is kept as ucty.dat.bak.</translation>
    </message>
    <message>
        <source>Přidat účet</source>
        <translation>Add account</translation>
    </message>
    <message>
        <source>Editovat účet</source>
        <translation>Edit account</translation>
    </message>
    <message>
        <source>Zrušit účet</source>
        <translation>Remove account</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Storno</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>POP3 server</source>
        <translation>POP3 server</translation>
    </message>
    <message>
        <source>Uživatel</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Heslo</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Prodleva</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>Aktivní</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Certifikát serveru…</source>
        <translation>Server certificate…</translation>
    </message>
    <message>
        <source>Účty se nepodařilo uložit.

%1

Původní soubor zůstal beze změny.</source>
        <translation>The accounts could not be saved.

%1

The original file was left unchanged.</translation>
    </message>
    <message>
        <source>Zrušení účtu</source>
        <translation>Remove account</translation>
    </message>
    <message>
        <source>Opravdu chcete zrušit účet &apos;%1&apos;?</source>
        <translation>Do you really want to remove the account &apos;%1&apos;?</translation>
    </message>
    <message>
        <source>Přihlášení</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Přihlásit…</source>
        <translation>Sign in…</translation>
    </message>
    <message>
        <source>Klíčenka není k dispozici: heslo zůstává v souboru ucty.dat.</source>
        <translation>No keyring is available: the password stays in the file ucty.dat.</translation>
    </message>
    <message>
        <source>Vyplňte uživatele.</source>
        <translation>Fill in the user.</translation>
    </message>
    <message>
        <source>Adresa přihlášení</source>
        <translation>Sign-in address</translation>
    </message>
    <message>
        <source>Zrušit přihlášení</source>
        <translation>Cancel sign-in</translation>
    </message>
    <message>
        <source>Tlačítkem OK se heslo přesune do klíčenky; v souboru ucty.dat nezůstane.</source>
        <translation>With OK the password moves to the keyring; it does not stay in the file ucty.dat.</translation>
    </message>
    <message>
        <source>Přihlášení proběhlo; uloží se tlačítkem OK.</source>
        <translation>You are signed in; OK saves it.</translation>
    </message>
    <message>
        <source>Přihlášení bylo zrušeno.</source>
        <translation>The sign-in was cancelled.</translation>
    </message>
    <message>
        <source>Čekám na přihlášení v prohlížeči. Neotevřel-li se, otevřete v něm tuto adresu:</source>
        <translation>Waiting for the sign-in in the browser. If it did not open, open this address in it:</translation>
    </message>
    <message>
        <source>Prohlížeč se nepodařilo spustit. Otevřete v něm tuto adresu:</source>
        <translation>The browser could not be started. Open this address in it:</translation>
    </message>
    <message>
        <source>Údaje účtu</source>
        <translation>Account details</translation>
    </message>
</context>
<context>
    <name>posterak::Vlastnosti</name>
    <message>
        <source>Vlastnosti zprávy</source>
        <translation>Message properties</translation>
    </message>
    <message>
        <source>Od:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Datum:</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>Předmět:</source>
        <translation>Subject:</translation>
    </message>
    <message>
        <source>Hlavička zprávy</source>
        <translation>Message header</translation>
    </message>
    <message>
        <source>Příjímám hlavičku zprávy</source>
        <translation>Receiving the message header</translation>
    </message>
</context>
</TS>
