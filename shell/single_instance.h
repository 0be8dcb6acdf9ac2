#pragma once
// Keeps a second copy of the program from running beside the first for one user: the first
// holds an flock on a lock file in $XDG_RUNTIME_DIR and listens on a local socket beside
// it; a later start finds the lock taken, asks the first through the socket to raise its
// window, and ends. The kernel drops the flock when the holder dies, however it dies, so a
// crashed instance never blocks the next start; its stale socket is replaced.
//
// Without a runtime folder the files go into "corrindel-<uid>" of the temporary folder, made
// 0700. Another user can make that name first: a folder that is not the user's own, a link,
// or one others may write is refused, so no other user can plant the lock or the socket.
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
  // made in a safe folder (the program then runs unguarded). False when another instance
  // runs (it has been asked to raise its window) or when the folder is not safe (refusal()
  // says why).
  bool claim();
  // Why the guard's folder was refused, for the user; empty otherwise.
  const QString& refusal() const { return refusal_; }
  // Gives the guard up (before the program starts a copy of itself).
  void release();

 signals:
  // A later start asked this instance to show itself.
  void raiseRequested();

 private:
  QString folder_, lockPath_, socketPath_, refusal_;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
};

}  // namespace shell
