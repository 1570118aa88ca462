// posterak-maildirs [--line-ends crlf|lf] ROOT SET... : writes the mailboxes of the named sample sets (tests,
// bench, demo, soak) as ROOT/USER/Maildir, with the line ends the server stores (CR LF unless told), and prints the
// user names, one a line, for the test server's user list.
#include "MaildirWriter.h"
#include "SampleMail.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;
using posterak::testing::MaildirWriter;
using posterak::testing::SampleMail;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto lineEnds = MaildirWriter::LineEnds::Crlf;
    if (arguments.size() > 2 && arguments.at(1) == "--line-ends"_L1) {
        const QString ends = arguments.at(2);
        if (ends != "crlf"_L1 && ends != "lf"_L1) {
            err << "posterak-maildirs: line ends are crlf or lf, not " << ends << '\n';
            return 2;
        }
        lineEnds = ends == "lf"_L1 ? MaildirWriter::LineEnds::Lf : MaildirWriter::LineEnds::Crlf;
        arguments.remove(1, 2);
    }
    if (arguments.size() < 3) {
        err << "usage: posterak-maildirs [--line-ends crlf|lf] ROOT SET...   (sets: tests, bench, demo, soak)\n";
        return 2;
    }
    const QString root = arguments.at(1);
    for (const QString& set : arguments.mid(2)) {
        const auto boxes = SampleMail::mailboxes(set);
        if (boxes.isEmpty()) {
            err << "posterak-maildirs: unknown set " << set << '\n';
            return 2;
        }
        for (const auto& box : boxes) {
            MaildirWriter writer(root + u'/' + box.user + u"/Maildir"_s, lineEnds);
            QString error = writer.create();
            for (qsizetype i = 0; error.isEmpty() && i < box.messages.size(); ++i) {
                error = writer.add(box.messages.at(i).raw);
            }
            if (!error.isEmpty()) {
                err << "posterak-maildirs: " << error << '\n';
                return 1;
            }
            out << box.user << '\n';
        }
    }
    return 0;
}
