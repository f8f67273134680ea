# Sourced by the project's scripts (and mirrored in the Makefile): the Node 20
# that scripts/setup.sh installs into .tools/node, when the system's Node is
# older, comes first on PATH. A folder that is not there is simply skipped.
tavelmo_node_bin="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node/bin"
case ":$PATH:" in
  *":$tavelmo_node_bin:"*) ;;
  *) PATH="$tavelmo_node_bin:$PATH" ;;
esac
export PATH
unset tavelmo_node_bin
