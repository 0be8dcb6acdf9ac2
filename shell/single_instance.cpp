#include "shell/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace shell {
namespace {

QString RuntimeFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) return QString::fromLocal8Bit(runtime);
  // No runtime folder (a bare session): a per-user name in the temporary folder.
  return QDir::tempPath() + QStringLiteral("/corrindel-%1").arg(::geteuid());
}

// Makes the folder private when it is missing; true when it is a folder (not a link) of this
// user that nobody else may write.
bool ownPrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), folder_(RuntimeFolder()) {
  QString base = name.toLower();
  base.replace(QLatin1Char(' '), QLatin1Char('-'));
  lockPath_ = folder_ + QLatin1Char('/') + base + QStringLiteral(".lock");
  socketPath_ = folder_ + QLatin1Char('/') + base + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::claim() {
  if (!ownPrivateFolder(folder_)) {
    refusal_ = QStringLiteral("The folder %1, which keeps a second copy of the program from running, is not yours "
                              "alone: it must be a folder of yours that no other user can write. Remove it and "
                              "start the program again.")
                   .arg(folder_);
    return false;
  }
  // Never through a link: the folder is ours, but be sure the file made is the one named.
  lockFd_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
    // The lock is ours, so a socket file left there belongs to a dead instance.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* peer = server_->nextPendingConnection()) {
        peer->deleteLater();
        emit raiseRequested();
      }
    });
    server_->listen(socketPath_);
    return true;
  }
  const bool heldByAnother = lockFd_ >= 0 && errno == EWOULDBLOCK;
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  // A lock file that cannot be made or locked says nothing of another instance: run unguarded
  // rather than not at all.
  if (!heldByAnother) return true;
  // The first instance may still be starting: give it a few seconds to listen.
  for (int attempt = 0; attempt < 30; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(100)) {
      socket.disconnectFromServer();
      return false;
    }
    QThread::msleep(100);
  }
  return false;
}

void SingleInstance::release() {
  delete server_;
  server_ = nullptr;
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

}  // namespace shell
