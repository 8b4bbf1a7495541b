#pragma once
// Test helper: a throw-away PostgreSQL cluster of the test's own, made by
// Debian's pg_virtualenv (a temporary cluster directory, also as root; the
// server listens on localhost only, on a port pg_createcluster finds free).
// pg_virtualenv runs a shell that prints the cluster's port and password and
// then waits on its standard input: closing it (the destructor, also when a
// test fails; the pipe closes too when the test process dies) ends the shell,
// and pg_virtualenv stops and drops the cluster.
//
//     PgCluster cluster;
//     if (!cluster.start()) QSKIP(qPrintable(cluster.why()));
//     cluster.url("records")  // postgresql://postgres:PASSWORD@127.0.0.1:PORT/records

#include "tests/support/FreePort.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class PgCluster {
public:
    PgCluster() = default;
    ~PgCluster() { end(); }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // True once the server answers; false with the reason in why().
    bool start() {
        if (QStandardPaths::findExecutable("pg_virtualenv").isEmpty()) {
            why_ = "pg_virtualenv (Debian's postgresql-common) is not installed: no PostgreSQL cluster for this test";
            return false;
        }
        // A port that is free now: pg_createcluster looks only at the
        // clusters it knows, and a temporary cluster knows none, so two tests
        // (or a test and a machine's own server) would otherwise both take 5432.
        const int port = freeLoopbackPort();
        if (port == 0) {
            why_ = "no free port on 127.0.0.1 for a PostgreSQL cluster";
            return false;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PGPORT", QString::number(port));
        env_.setProcessEnvironment(environment);
        env_.setProcessChannelMode(QProcess::SeparateChannels);
        env_.start("pg_virtualenv",
                   {"-t", "--", "sh", "-c",
                    "printf 'ready %s %s %s %s %s\\n' \"$PGVERSION\" \"$PGPORT\" \"$PGUSER\" \"$PGPASSWORD\" "
                    "\"$PG_CLUSTER_CONF_ROOT\"; exec cat >/dev/null"});
        // pg_virtualenv says what it does before the shell's line.
        QByteArray out;
        QStringList fields;
        while (fields.isEmpty()) {
            if (!env_.waitForReadyRead(-1)) {
                env_.waitForFinished(-1);
                const QStringList said = QString::fromLocal8Bit(out + env_.readAllStandardError() +
                                                                env_.readAllStandardOutput())
                                             .split('\n', Qt::SkipEmptyParts);
                why_ = "pg_virtualenv could not start a PostgreSQL cluster: " +
                       (said.isEmpty() ? QString("exit %1").arg(env_.exitCode()) : said.last());
                return false;
            }
            out += env_.readAllStandardOutput();
            for (const QString& line : QString::fromLocal8Bit(out).split('\n'))
                if (line.startsWith("ready ") && line.split(' ').size() == 6 && out.endsWith('\n'))
                    fields = line.split(' ');
        }
        version_ = fields[1];
        port_ = fields[2];
        user_ = fields[3];
        password_ = fields[4];
        confRoot_ = fields[5];
        return true;
    }

    // The URL of database `name` on the cluster, with the password.
    QString url(const QString& name = "postgres") const {
        return QString("postgresql://%1:%2@127.0.0.1:%3/%4").arg(user_, password_, port_, name);
    }
    QString maskedUrl(const QString& name) const {
        return QString("postgresql://%1:***@127.0.0.1:%2/%3").arg(user_, port_, name);
    }
    // Without the password (libpq finds it in PGPASSWORD), as a record
    // waiting for the database is marked.
    QString plainUrl(const QString& name) const {
        return QString("postgresql://%1@127.0.0.1:%2/%3").arg(user_, port_, name);
    }
    const QString& password() const { return password_; }
    const QString& user() const { return user_; }
    int port() const { return port_.toInt(); }
    const QString& why() const { return why_; }

    // Stops or starts the server (pg_ctlcluster), as a database that goes
    // away and comes back; true when it did.
    bool stopServer() { return control("stop"); }
    bool startServer() { return control("start"); }

    void end() {
        if (env_.state() == QProcess::NotRunning)
            return;
        env_.closeWriteChannel();
        env_.waitForFinished(-1);
    }

private:
    bool control(const char* action) {
        QProcess ctl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PG_CLUSTER_CONF_ROOT", confRoot_);
        ctl.setProcessEnvironment(environment);
        ctl.setProcessChannelMode(QProcess::ForwardedChannels);
        ctl.start("pg_ctlcluster", {version_, "regress", action});
        return ctl.waitForFinished(-1) && ctl.exitStatus() == QProcess::NormalExit && ctl.exitCode() == 0;
    }

    QProcess env_;
    QString version_, port_, user_, password_, confRoot_, why_;
};
