# Sourced. i386 programs run through QEMU by way of binfmt_misc: this machine runs no 32-bit x86 code of
# its own. The F flag opens QEMU once, when registered, so that it serves programs inside a chroot too.
binfmt_dir=/proc/sys/fs/binfmt_misc
binfmt_name=quorvel-i386

# binfmt_claim QEMU MARKER: registers QEMU for i386 programs unless that is done; MARKER records that
# this caller did it, and so must undo it.
binfmt_claim() {
  local qemu=$1 marker=$2
  [ -e "$binfmt_dir/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt_dir"
  [ -e "$binfmt_dir/$binfmt_name" ] && return 0
  # An ELF of class 32, little-endian, executable or shared, for the 80386.
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  # Another caller may register it at the same moment; the entry then exists and is not ours to remove.
  if printf '%s' ":$binfmt_name:M::$magic:$mask:$qemu:F" >"$binfmt_dir/register" 2>/dev/null; then
    touch "$marker"
  fi
  [ -e "$binfmt_dir/$binfmt_name" ]
}

# binfmt_release MARKER: removes the registration if MARKER says that it was made by this caller.
binfmt_release() {
  local marker=$1
  [ -e "$marker" ] || return 0
  if [ -e "$binfmt_dir/$binfmt_name" ]; then echo -1 >"$binfmt_dir/$binfmt_name"; fi
  rm -f "$marker"
}
