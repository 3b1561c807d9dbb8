#!/usr/bin/env bash
# Fails when an include crosses the layers the wrong way.
#   check_layers.sh ROOT [QT_HEADER_DIR...]
# Each folder of ours may include only the folders written beside it below;
# the folders marked "no widgets" may include no header of the Qt modules
# whose header folders are given (Qt Widgets and Qt Gui), and the folders
# marked "no system" include no operating-system header. Tests and
# benchmarks may include anything.
set -u
root=$1
shift
qt_dirs=("$@")

declare -A allowed=(
  [platform]="platform"
  [catalogue]="catalogue"
  [link]="link platform catalogue"
  [settings]="settings link platform catalogue"
  [screens]="screens settings link platform catalogue"
  [app]="app screens settings link platform catalogue"
  [sim]="sim catalogue"
  [tools]="tools settings link platform catalogue"
)
no_widgets="platform catalogue link settings sim tools"
# Folders that reach the operating system only through platform/: no
# system header of their own.
no_system="catalogue link tools"
system_headers='^(unistd|fcntl|dirent|poll|termios|pty|pwd|grp|dlfcn|sys/.*)\.h$'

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
        case " $no_system " in
          *" $layer "*)
            [[ $header =~ $system_headers ]] &&
              fail "$rel: $layer reaches the system through platform/, but includes <$header>" ;;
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
