#pragma once
// Keeps a second copy of the program from running beside the first for one user: the first
// holds an flock on a lock file in $XDG_RUNTIME_DIR and listens on a local socket beside
// it; a later start finds the lock taken, asks the first through the socket to raise its
// window, and ends. The kernel drops the flock when the holder dies, however it dies, so a
// crashed instance never blocks the next start; its stale socket is replaced.
#include <QObject>
#include <QString>

class QLocalServer;

namespace shell {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `name` names the lock file and the socket ("Corrindel Time Billing").
  explicit SingleInstance(const QString& name, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is the first and now holds the guard, or when no lock file can be
  // made (the program then runs unguarded). False when another instance runs: it has been
  // asked to raise its window.
  bool claim();
  // Gives the guard up (before the program starts a copy of itself).
  void release();

 signals:
  // A later start asked this instance to show itself.
  void raiseRequested();

 private:
  QString lockPath_, socketPath_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
};

}  // namespace shell
