// An honest login on the shared server while five connections guess another
// operator's password as fast as the server answers them, against the same
// login with nobody guessing, taken in pairs: what the guesses cost a login
// they do not aim at. The login is the program's own (challenge, check,
// answer), with a password hash of few rounds so that the client's key
// derivation does not hide the server's part.
//
// PostgreSQL only (SQLite's login reads the password itself), when
// LANYUE_TEST_PG_SERVER and the owner credentials are set (scripts/bench.sh
// starts a server).
#include "BenchSupport.h"
#include "core/Password.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPasswordDigestor>
#include <QThread>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

namespace bench = ly::bench;

constexpr int kGuessers = 5;
const QString kGuessed = QStringLiteral("G01");
const QString kHonest = QStringLiteral("H01");
const QString kHonestPassword = QStringLiteral("honest");

bench::Times &loginTimes()
{
    static bench::Times times;
    return times;
}

QString fewRoundsHash(const QString &text)
{
    const QByteArray salt = QByteArrayLiteral("bench-salt-16byt");
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, text.toUtf8(), salt, 1000, 32);
    return QStringLiteral("pbkdf2$sha256$1000$%1$%2")
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

void fill(ly::Session &s)
{
    ly::Connection &c = s.DataConnect();
    const QString insert = QStringLiteral("INSERT INTO Gy_Czygl (czybm, czymc, czmm, AuthorityID) VALUES (?, ?, ?, '0')");
    c.execute(insert, {kGuessed, QStringLiteral("被猜"), fewRoundsHash(QStringLiteral("unknown"))});
    c.execute(insert, {kHonest, QStringLiteral("诚实"), fewRoundsHash(kHonestPassword)});
}

bench::BenchAccountSets &loginSets()
{
    static bench::BenchAccountSets sets(QStringLiteral("loginbench"), "login throttle", fill);
    return sets;
}

void printLoginRatios()
{
    bench::printRatio(loginTimes(), "login while5guess", "guessed", "quiet", 1.5, "postgresql");
    std::fflush(stdout);
    loginSets().close();
}

// Connections guessing the one operator while `on` holds.
class Guessers {
public:
    explicit Guessers(const ly::ConnectionParams &params)
    {
        for (int i = 0; i < kGuessers; ++i)
            threads_.emplace_back([this, params, i] {
                ly::Connection c;
                c.open(params);
                for (long long n = 0; !done_; ++n) {
                    if (!on_) {
                        QThread::msleep(1);
                        continue;
                    }
                    ++busy_;
                    ly::CheckOperatorPassword(c, kGuessed, QStringLiteral("guess %1-%2").arg(i).arg(n));
                    --busy_;
                    ++guesses_;
                }
            });
    }
    ~Guessers()
    {
        done_ = true;
        for (std::thread &t : threads_)
            t.join();
    }
    // Guessing under way, every connection at it.
    void start()
    {
        on_ = true;
        const long long from = guesses_;
        while (guesses_ < from + 2 * kGuessers)
            QThread::usleep(200);
    }
    // Nobody guessing any more.
    void stop()
    {
        on_ = false;
        while (busy_ > 0)
            QThread::usleep(200);
    }

private:
    std::atomic<bool> on_{false}, done_{false};
    std::atomic<int> busy_{0};
    std::atomic<long long> guesses_{0};
    std::vector<std::thread> threads_;
};

void BM_LoginWhileGuessing(benchmark::State &state, ly::Engine e, std::string engine)
{
    ly::Session *s = loginSets().session(e);
    if (!bench::engineAvailable(state, s))
        return;
    ly::Connection &c = s->DataConnect();
    Guessers guessers(c.params());
    const auto login = [&] {
        // Timed by hand: bench::timed looks at every connection for SQLite's
        // commits, the guessers' own threads' included.
        QElapsedTimer t;
        t.start();
        const ly::PasswordCheck check = ly::CheckLoginPassword(c, kHonest, kHonestPassword);
        const double took = bench::seconds(t);
        if (check != ly::PasswordCheck::Matches)
            state.SkipWithError("the honest login was refused");
        return took;
    };
    const auto guessed = [&] {
        guessers.start();
        return login();
    };
    const auto quiet = [&] {
        guessers.stop();
        return login();
    };
    for (auto _ : state)
        bench::keepPair(loginTimes(), "login while5guess", "guessed", "quiet", engine.c_str(),
                        bench::takePairs(guessed, quiet));
    guessers.stop();
}

struct LoginRegistrar {
    LoginRegistrar()
    {
        qAddPostRoutine(printLoginRatios);
        // The throttle is the shared server's.
        bench::registerAlternated("login while5guess", BM_LoginWhileGuessing, {ly::Engine::PostgreSQL, "postgresql"});
    }
};

const LoginRegistrar loginRegistrar;

} // namespace
