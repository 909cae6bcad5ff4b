// One running copy of each program per user.
#pragma once

#include <string>

namespace kestrine::platform {

inline constexpr const char* kEngineInstanceName = "Kestrine";
inline constexpr const char* kSettingsInstanceName = "Kestrine UI";

// An exclusive lock on kestrine/<name>.lock in the runtime folder, held until
// the object (normally: the process) ends. The lock is not inherited by
// programs this one starts.
class InstanceLock {
  public:
    enum class Status { Acquired, AlreadyRunning, Failed };

    // Never throws; on Failed, Error() tells why.
    static InstanceLock Acquire(const std::string& name);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    Status GetStatus() const { return status_; }
    bool Held() const { return status_ == Status::Acquired; }
    const std::string& Name() const { return name_; }
    const std::string& Error() const { return error_; }

  private:
    InstanceLock(Status status, std::string name, int fd, std::string error);

    Status status_;
    std::string name_;
    int fd_;
    std::string error_;
};

}  // namespace kestrine::platform
