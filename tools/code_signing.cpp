/*
 * Signs a Windows program by running osslsigncode as a child process; the Windows build offers
 * only an entry point that throws. MakeSigner opens the certificate and obtains the password once,
 * then returns a callable that holds copies of both, so it can sign several programs after the
 * caller's options are gone. Each call builds the argument list, starts the child with a pipe as
 * its standard input, writes the password, closes the pipe and waits for the exit status. Failures
 * reach the caller as exceptions.
 */
#include "code_signing.h"

#include "ArchiveError.h"
#ifndef _WIN32
#include "FileError.h"
#include "NativeFiles.h"
#include "StdioFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#endif

#ifdef _WIN32

ProgramSigner MakeSigner(const SigningOptions&) {
    throw EArchiveError("--sign works only in the Linux build of payload, which signs through osslsigncode; "
                        "on Windows, sign setup.exe and Uninstaller.exe with signtool first, then run "
                        "payload dist without --sign");
}

#else

namespace {

constexpr const char* PasswordVariable = "PAYLOAD_SIGN_PASSWORD";

// Reads to the end of the file in blocks, so neither a long password nor a zero byte cuts it
// short, then strips at most one line end: "secret\r\n" and "secret\n" both give "secret", while
// "secret\n\n" keeps one "\n". An empty file gives an empty password.
std::string ReadPasswordFile(const std::string& Path) {
    UniqueFile File(OpenFile(Path, "rb"));
    if (!File)
        ThrowFileError("Cannot open file", Path);
    std::string Password;
    char Buffer[4096];
    while (const std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, File.get()))
        Password.append(Buffer, Got);
    // fread returns 0 at the end of the file and on an error alike; without this check a partly
    // read password would be used.
    if (std::ferror(File.get()))
        ThrowFileError("Cannot read file", Path);
    // An editor ends the last line; the password does not hold that line end.
    if (Password.ends_with('\n'))
        Password.pop_back();
    if (Password.ends_with('\r'))
        Password.pop_back();
    return Password;
}

// A password file wins over the environment, and one that cannot be read is an error, not a reason
// to fall back. A variable that is set but empty counts as given.
std::string TakePassword(const SigningOptions& Options) {
    if (Options.PasswordFile)
        return ReadPasswordFile(*Options.PasswordFile);
    if (const char* Password = std::getenv(PasswordVariable))
        return Password;
    throw EArchiveError(std::string("The password of the certificate is not given: name a file that holds it "
                                    "with --password-file, or set the environment variable ") +
                        PasswordVariable);
}

// The environment without the password: osslsigncode reads it from its input alone.
std::vector<char*> ChildEnvironment() {
    // The "=" belongs to the prefix, so that a longer name such as PAYLOAD_SIGN_PASSWORD_OLD is
    // not dropped as well.
    const std::string Prefix = std::string(PasswordVariable) + "=";
    std::vector<char*> Variables;
    for (char** Variable = environ; *Variable; ++Variable)
        if (std::strncmp(*Variable, Prefix.c_str(), Prefix.size()) != 0)
            Variables.push_back(*Variable);
    Variables.push_back(nullptr);
    return Variables;
}

struct SpawnActions {
    posix_spawn_file_actions_t Actions;
    SpawnActions() { posix_spawn_file_actions_init(&Actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&Actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

// osslsigncode may end before it reads the password (a certificate file it cannot read): the write into
// the closed pipe must then fail rather than end this program.
void WriteAll(int Descriptor, const std::string& Text) {
    struct sigaction Ignore = {}, Earlier = {};
    Ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &Ignore, &Earlier);
    for (std::size_t Done = 0; Done < Text.size();) {
        const ssize_t Written = write(Descriptor, Text.data() + Done, Text.size() - Done);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            break;
        Done += static_cast<std::size_t>(Written);
    }
    sigaction(SIGPIPE, &Earlier, nullptr);
}

// The password reaches osslsigncode through a pipe on its standard input: on a command line every user
// sees it in ps, and a file would keep it on disk. No shell stands between: the arguments are passed
// as they are.
void RunOsslsigncode(const SigningOptions& Options, const std::string& Password, const std::string& Source,
                     const std::string& Target) {
    const std::string Shown = "signing \"" + TextOf(PathOf(Source).filename()) + "\" failed";
    std::vector<std::string> Arguments{"osslsigncode", "sign", "-pkcs12", Options.Certificate};
    Arguments.insert(Arguments.end(), {"-readpass", "/dev/stdin", "-h", "sha256"});
    if (!Options.TimestampUrl.empty())
        Arguments.insert(Arguments.end(), {"-ts", Options.TimestampUrl});
    Arguments.insert(Arguments.end(), {"-in", Source, "-out", Target});
    // Argv points into the strings of Arguments, which must therefore not change or grow from here
    // until the child is started.
    std::vector<char*> Argv;
    for (std::string& Argument : Arguments)
        Argv.push_back(Argument.data());
    Argv.push_back(nullptr);

    // Both ends close on exec, so the child keeps only the copy made as its standard input. If it
    // inherited the write end, it would hold its own input open and never see the end of it.
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        throw EArchiveError(Shown + ": " + std::strerror(errno));
    pid_t Child = 0;
    int Error = 0;
    {
        SpawnActions Spawn;
        posix_spawn_file_actions_adddup2(&Spawn.Actions, Pipe[0], STDIN_FILENO);
        // Its "Succeeded" or "Failed" says nothing that the exit status does not; its errors stay.
        posix_spawn_file_actions_addopen(&Spawn.Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> Environment = ChildEnvironment();
        // posix_spawnp returns the error number instead of setting errno, so the messages below
        // are made from Error.
        Error =
            posix_spawnp(&Child, "osslsigncode", &Spawn.Actions, nullptr, Argv.data(), Environment.data());
    }
    // The read end must go before the password is written: while this program held it, a child
    // that had ended would not break the pipe, and a text larger than the pipe's buffer would
    // block forever.
    close(Pipe[0]);
    if (Error != 0) {
        close(Pipe[1]);
        if (Error == ENOENT)
            throw EArchiveError(Shown +
                                ": osslsigncode was not found; install it (Debian package osslsigncode)");
        throw EArchiveError(Shown + ": osslsigncode could not be started (" + std::strerror(Error) + ")");
    }
    WriteAll(Pipe[1], Password);
    // This is the end of input for the child. It must come before waitpid, or a child that reads
    // to the end and this program would wait for each other.
    close(Pipe[1]);

    int Status = 0;
    while (waitpid(Child, &Status, 0) < 0)
        if (errno != EINTR)
            throw EArchiveError(Shown + ": " + std::strerror(errno));
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0)
        return;
    const std::string How = WIFEXITED(Status) ? "exit status " + std::to_string(WEXITSTATUS(Status))
                                              : "ended by signal " + std::to_string(WTERMSIG(Status));
    throw EArchiveError(Shown + " (osslsigncode " + How + "): check the certificate file and its password" +
                        (Options.TimestampUrl.empty() ? "" : ", and that the timestamp server answers"));
}

} // namespace

ProgramSigner MakeSigner(const SigningOptions& Options) {
    // The file is opened only to report an unreadable certificate early and is closed again with
    // the if; osslsigncode opens it by name on each call.
    if (UniqueFile Certificate{OpenFile(Options.Certificate, "rb")}; !Certificate)
        ThrowFileError("Cannot open file", Options.Certificate);
    const std::string Password = TakePassword(Options);
    return [Options, Password](const std::string& Source, const std::string& Target) {
        RunOsslsigncode(Options, Password, Source, Target);
    };
}

#endif
