// An output file that appears complete under its name, or not at all.
//
// Every file either program writes goes through here: it is opened early
// (so a name that cannot be written is refused before any work is done),
// written, and then committed or discarded.  Until the commit the bytes go
// to a file without a name (O_TMPFILE) or, where the file system cannot do
// that, to a hidden temporary file with a short name beside the
// destination; only a complete, synced file is put in place, so a failure
// or a signal leaves whatever stood under the name exactly as it was.
//
// Names that are not files to be replaced are written in place: devices
// and pipes, the process's own streams (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) and any name that resolves to a file the process
// already has open.  A symbolic link is written through, never replaced.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace common {

struct AtomicOutput {
  int Descriptor = -1;       // where the bytes go
  int InPlace = 0;           // 1: written where it stands, nothing to put in place
  int ToStandardOutput = 0;  // 1: the output is this process's standard output
  int Failed = 0;            // 1: a write failed; the commit will refuse
  int Error = 0;             // errno of the first failure
  // The first failure in words, when it was a library's and not the
  // system's (the NetCDF library's own errors); nullptr otherwise.
  const char* Reason = nullptr;
  int Sealed = 0;  // 1 once SealOutput found every byte on the disk: only the placing is left
  // While the new file has a hidden name, its entry in the table of
  // temporaries a signal removes, which holds that name; -1 while it has
  // none (a file without a name, linked in at the commit).
  int Slot = -1;
  std::string FinalPath;        // the file to create or replace, links followed
  std::FILE* Stream = nullptr;  // a buffered stream over the output, once asked for
  // A partial output, of a run that takes checkpoints: written under the
  // visible name PartialPath (FinalPath with ".partial" appended), which a
  // run that stops leaves for its resumption, and put in place at the
  // commit.  Its bytes are counted and checksummed (CRC-32) as they go.
  std::string PartialPath;
  int Kept = 0;  // 1 once a checkpoint counts on the partial file: it outlives a failure or a signal
  std::uint64_t Length = 0;
  std::uint32_t Crc = 0;
};

// Once per process, before any output is opened: SIGPIPE is ignored (a
// reader that went away is a write error, not the end of the run);
// SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary files and then
// end the process as they would have; a standard descriptor that was
// closed is held by /dev/null, so no file opened later takes its number.
void PrepareOutputs();

// Removes every temporary file now, as an ending signal would, for a
// process about to end without its handlers or destructors running (it
// reads only static memory and calls only unlink); a partial file a
// checkpoint counts on stays.
void RemoveTemporaryFiles();

// Prepares name to be written.  0 on success; 1 when it cannot be, with
// the reason in out.Error (and errno).  Nothing under the name changes.
int OpenOutput(AtomicOutput& out, const std::string& name);

// Prepares name to be written as a partial output, name.partial created
// empty beside it (links followed; EEXIST when there is one: a stopped
// run's, which is never written over); a name that is no regular file to
// replace (a device, a pipe, one of the process's streams) is refused
// with ESPIPE, since it could not be written again from a checkpoint.
// Until KeepPartialOutput the partial file goes with a signal that ends
// the process, as any temporary file.
int OpenPartialOutput(AtomicOutput& out, const std::string& name);
void KeepPartialOutput(AtomicOutput& out);

// Takes up a kept partial output again: partialPath cut back to length
// bytes, whose CRC-32 is crc, and written on from there.  A partial file
// is locked while a run writes it: one another process still writes is
// refused with EBUSY.
int ResumePartialOutput(AtomicOutput& out, const std::string& finalPath, const std::string& partialPath,
                        std::uint64_t length, std::uint32_t crc);

// Every byte written so far on the disk (for a checkpoint).  0, or 1 with
// the output failed.
int SyncOutput(AtomicOutput& out);

// Grows crc (CRC-32) by the bytes of the file at fd from begin to end, read
// back from the disk.  False when they cannot all be read.
bool ReadBackCrc(int fd, std::uint64_t begin, std::uint64_t end, std::uint32_t& crc);

// From now on the first SIGINT, SIGTERM or SIGHUP only sets *flag to its
// number (a run that takes checkpoints stops at the next one); a second
// one ends the process as before.  SIGUSR1, which mpirun passes on to
// every process of its job, only ever sets *flag.
void DeferEndingSignals(volatile std::sig_atomic_t* flag);

// Writes size bytes.  0 on success; 1 once any write has failed (the
// first failure's errno is kept in out.Error).
int WriteOutput(AtomicOutput& out, const void* data, std::size_t size);

// A stdio stream that writes into the output, for libraries and formatted
// text; it belongs to the output and is closed by the commit or discard.
std::FILE* OutputStream(AtomicOutput& out);

// Flushes the stream, checks that every byte was written, syncs the file
// and only then puts it under its name.  0 when the file stands complete
// under its name; 1 otherwise, with the reason in out.Error, and then the
// name is as it was before and no temporary file is left.
int CommitOutput(AtomicOutput& out);

// Why the output failed, in words: its Reason, or the system's for Error.
const char* FailureReason(const AtomicOutput& out);

// The two halves of the commit, for a program that puts several outputs in
// place only when every one of them is whole: SealOutput flushes, checks
// and syncs (0 when the output is whole and only its placing is left; 1,
// and the output given up, otherwise), PlaceOutput puts a sealed output
// under its name.  CommitOutput is the one and then the other.
int SealOutput(AtomicOutput& out);
int PlaceOutput(AtomicOutput& out);

// Gives the output up: the temporary file goes, the name stays as it was.
void DiscardOutput(AtomicOutput& out);

// The descriptor a name of one of the process's own streams stands for
// (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), or
// -1 when name is none of them.
int DescriptorNamed(const std::string& name);

}  // namespace common
