#include "shell/single_instance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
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
  return QDir::tempPath() + QStringLiteral("/corrindel-%1").arg(::getuid());
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
  const QString folder = RuntimeFolder();
  QDir().mkpath(folder);
  QString base = name.toLower();
  base.replace(QLatin1Char(' '), QLatin1Char('-'));
  lockPath_ = folder + QLatin1Char('/') + base + QStringLiteral(".lock");
  socketPath_ = folder + QLatin1Char('/') + base + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::claim() {
  lockFd_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
