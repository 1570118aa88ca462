/*
 * Makes test certificates by running the openssl command in the given folder and reading the
 * resulting PEM files back into Qt types. Each maker first writes a config file named after
 * `name`, with a "ca" and a "leaf" extension section. issued() then runs three openssl steps in
 * order: it creates an authority, then a leaf key and request, then signs the request with the
 * authority. selfSigned() needs one step that uses the leaf section. A failed step yields a
 * default ThrowAwayCertificate, whose isNull() is true.
 */
#include "ThrowAwayCertificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace posterak::test {

using namespace Qt::StringLiterals;

bool ThrowAwayCertificate::canMake()
{
    // An empty path means openssl is not on the search path and cannot be started.
    return !QStandardPaths::findExecutable(u"openssl"_s).isEmpty();
}

namespace {

bool runOpenssl(const QString& dir, const QStringList& arguments)
{
    // openssl runs with dir as its working directory, so the relative file names in the arguments
    // are read and written there.
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.start(u"openssl"_s, arguments);
    // Succeeds only on a normal exit with code 0 within 60 seconds; a failed start, a crash or a
    // timeout gives false.
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// A configuration of its own, so the system's defaults (a leaf marked as an authority) do not creep in.
QString writeConfig(const QString& dir, const QString& name, const QString& hostName)
{
    // The ca section lets the authority sign certificates. The leaf section is no authority and
    // names hostName as its DNS name, for server use; for example, "localhost" gives
    // "subjectAltName = DNS:localhost".
    const QString config = u"[req]\ndistinguished_name = dn\n[dn]\n[ca]\nbasicConstraints = critical, CA:TRUE\n"
                           u"keyUsage = critical, keyCertSign, cRLSign\n"
                           u"[leaf]\nbasicConstraints = CA:FALSE\nsubjectAltName = DNS:%1\n"
                           u"extendedKeyUsage = serverAuth\n"_s.arg(hostName);
    // Returned relative to dir, which is where openssl runs; an empty result tells the caller the
    // file could not be written.
    const QString fileName = name + u".cnf"_s;
    QFile file(QDir(dir).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
        return {};
    }
    return fileName;
}

ThrowAwayCertificate load(const QString& dir, const QString& name)
{
    ThrowAwayCertificate made;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(QDir(dir).filePath(name + u".pem"_s));
    QFile keyFile(QDir(dir).filePath(name + u".key"_s));
    // A missing PEM or key file returns both members null.
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        return made;
    }
    made.certificate = certificates.first();
    // Read as RSA without a passphrase, matching the rsa:2048 and -nodes arguments given to
    // openssl.
    made.key = QSslKey(&keyFile, QSsl::Rsa);
    return made;
}

} // namespace

ThrowAwayCertificate ThrowAwayCertificate::issued(const QString& dir, const QString& name, const QString& hostName)
{
    const QString config = writeConfig(dir, name, hostName);
    // For name "server" the files are server-ca.key, server-ca.pem, server.key, server.csr and
    // server.pem.
    const QString ca = name + u"-ca"_s;
    // The && chain stops at the first failing step; the signing step needs the authority and
    // request files from the two steps before it.
    const bool made =
        !config.isEmpty() &&
        runOpenssl(dir, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                         u"/CN=Posterak test CA"_s, u"-config"_s, config, u"-extensions"_s, u"ca"_s, u"-keyout"_s,
                         ca + u".key"_s, u"-out"_s, ca + u".pem"_s}) &&
        runOpenssl(dir, {u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-subj"_s, u"/CN="_s + hostName,
                         u"-config"_s, config, u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".csr"_s}) &&
        runOpenssl(dir, {u"x509"_s, u"-req"_s, u"-in"_s, name + u".csr"_s, u"-CA"_s, ca + u".pem"_s, u"-CAkey"_s,
                         ca + u".key"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s, u"-extfile"_s, config,
                         u"-extensions"_s, u"leaf"_s, u"-out"_s, name + u".pem"_s});
    if (!made) {
        return ThrowAwayCertificate();
    }
    ThrowAwayCertificate certificate = load(dir, name);
    // An absolute path, so a test can trust this authority from any working directory.
    certificate.authorityFile = QDir(dir).filePath(ca + u".pem"_s);
    return certificate;
}

ThrowAwayCertificate ThrowAwayCertificate::selfSigned(const QString& dir, const QString& name, const QString& hostName)
{
    const QString config = writeConfig(dir, name, hostName);
    const bool made = !config.isEmpty() &&
                      runOpenssl(dir, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s,
                                       u"2"_s, u"-subj"_s, u"/CN="_s + hostName, u"-config"_s, config, u"-extensions"_s,
                                       u"leaf"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".pem"_s});
    return made ? load(dir, name) : ThrowAwayCertificate();
}

} // namespace posterak::test
