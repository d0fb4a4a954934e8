# Sourced by scripts/wine-run and scripts/landscape: which Windows form a
# program or library is, and which of Wine's loaders runs it.
#
# A machine with Debian's wine64 and wine32:i386 has two loaders: the `wine`
# command picks the 32-bit one whenever it is installed, and a builtin run by it
# (regedit, reg, cmd) is the 32-bit program, which sees the 32-bit registry
# view. So nothing here goes through `wine`: an x86-64 program and every builtin
# run by the 64-bit loader, an i686 program by the 32-bit one.

# The form of the PE file FILE: "x86-64", "i686", or nothing when it is no PE
# file (its machine field: 0x8664 or 0x14c).
pe_form() {
  local file=$1 offset machine
  [[ -f $file ]] || return 0
  offset=$(od -An -tu4 -j60 -N4 -- "$file" 2>/dev/null | tr -d ' ') || return 0
  [[ -n $offset ]] || return 0
  machine=$(od -An -tx2 -j$((offset + 4)) -N2 -- "$file" 2>/dev/null | tr -d ' ') || return 0
  case $machine in
    8664) echo x86-64 ;;
    014c | 14c) echo i686 ;;
  esac
}

# Wine's loader for FORM ("i686" for the 32-bit one; anything else the 64-bit
# one), as a path; Debian keeps both in /usr/lib/wine.
wine_loader() {
  if [[ ${1:-} == i686 ]]; then
    if [[ -x /usr/lib/wine/wine ]]; then echo /usr/lib/wine/wine; else command -v wine; fi
  else
    if [[ -x /usr/lib/wine/wine64 ]]; then echo /usr/lib/wine/wine64; else command -v wine64 || command -v wine; fi
  fi
}

# The registry view a program of FORM reads on 64-bit Windows, as reg.exe's
# option names it: a 32-bit program reads the 32-bit view (Wow6432Node).
registry_view_option() {
  if [[ ${1:-} == i686 ]]; then echo /reg:32; else echo /reg:64; fi
}
