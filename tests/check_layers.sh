#!/usr/bin/env bash
# Fails when an include crosses the layers the wrong way.
#   check_layers.sh ROOT [QT_HEADER_DIR...]
# Each folder of ours may include only the folders written beside it below;
# the folders marked "no widgets" may include no header of the Qt modules
# whose header folders are given (Qt Widgets and Qt Gui), and the layers
# above platform/ no header of the operating system. Tests and benchmarks
# may include anything.
set -u
root=$1
shift
qt_dirs=("$@")

declare -A allowed=(
  [platform]="platform"
  [catalogue]="catalogue"
  [link]="link platform catalogue"
  [qthost]="qthost link platform catalogue"
  [settings]="settings link platform catalogue"
  [present]="present link catalogue"
  [trace]="trace"
  [screens]="screens present qthost record trace settings link platform catalogue"
  [app]="app screens present qthost record trace settings link platform catalogue"
  [sim]="sim catalogue"
  [record]="record present link platform catalogue"
  [tools]="tools present record settings link platform catalogue"
)
no_widgets="platform catalogue link qthost settings present sim record tools trace"
# Every call to the operating system goes through platform/: the layers
# above it include no POSIX, Linux or Windows header (the simulator, which plays
# the far end of a line, is no layer above it).
no_system_headers="catalogue link qthost settings present record trace screens app tools"
# The layers below the windows, and the tool, need no Qt at all: they build
# for a system without it.
no_qt="platform catalogue link settings present sim record trace tools"
qt_header='^Q[A-Za-z0-9]*(/|$)'
system_header='^(unistd|fcntl|termios|poll|pthread|dirent|dlfcn|signal|syslog|pwd|grp|windows|io|direct|share)\.h$|^(sys|linux|asm)/'

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

for layer in "${!allowed[@]}"; do
  [ -d "$root/$layer" ] || continue
  while IFS= read -r -d '' file; do
    rel=${file#"$root"/}
    while IFS= read -r line; do
      if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        target=${BASH_REMATCH[1]}
        if [[ $target == *..* ]]; then
          fail "$rel: \"$target\": include by a path from the root, not by ../"
          continue
        fi
        [[ $target == */* ]] || continue # beside the file: its own layer
        to=${target%%/*}
        [ -d "$root/$to" ] || continue   # not one of our folders (a generated .moc, say)
        case " ${allowed[$layer]} " in
          *" $to "*) ;;
          *) fail "$rel: $layer may not include $target" ;;
        esac
      elif [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        header=${BASH_REMATCH[1]}
        case " $no_system_headers " in
          *" $layer "*)
            [[ $header =~ $system_header ]] && fail "$rel: $layer calls the system only through platform/, but includes <$header>" ;;
        esac
        case " $no_qt " in
          *" $layer "*)
            [[ $header =~ $qt_header ]] && fail "$rel: $layer needs no Qt, but includes <$header>" ;;
        esac
        case " $no_widgets " in *" $layer "*) ;; *) continue ;; esac
        for dir in "${qt_dirs[@]}"; do
          module=$(basename "$dir")
          if [[ $header == "$module/"* ]] || [ -e "$dir/$header" ]; then
            fail "$rel: $layer has no widgets, but includes <$header> ($module)"
          fi
        done
      fi
    done <"$file"
  done < <(find "$root/$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if [ "$failures" -ne 0 ]; then
  echo "$failures include(s) cross the layers"
  exit 1
fi
echo "layers: every include runs downward"
