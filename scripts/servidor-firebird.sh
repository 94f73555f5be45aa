#!/usr/bin/env bash
# Prepares the Firebird 3 server of a shop with several workstations (Linux) so that it notices a
# workstation that vanished (switched off, cable pulled, network down) within about two minutes
# instead of two hours: until it does, that workstation's open transaction holds back the garbage
# collection of every row the tills rewrite.
#
# Firebird asks the system to watch its clients' connections (SO_KEEPALIVE); the system's own
# timing (first probe after two hours) is what is changed here, in a file of its own under
# /etc/sysctl.d: first probe after 60 s of silence, then every 15 s, the client given up after 4
# unanswered ones. DummyPacketInterval in firebird.conf stays off (0): an unanswered dummy packet
# leaves the connection waiting for the system's retransmission limit, far longer than the probes.
#
#   sudo bash scripts/servidor-firebird.sh                 (writes and applies the settings)
#   bash scripts/servidor-firebird.sh --destino FILE      (writes them into FILE only)
set -euo pipefail

DESTINO=/etc/sysctl.d/60-qv-firebird.conf
APLICA=1
while [ $# -gt 0 ]; do
  case "$1" in
    --destino) DESTINO=$2; APLICA=0; shift 2 ;;
    *) echo "Uso: $0 [--destino FICHERO]" >&2; exit 2 ;;
  esac
done

if ! touch "$DESTINO" 2>/dev/null; then
  echo "No se puede escribir \"$DESTINO\": ejecútelo como administrador (sudo)." >&2
  exit 1
fi
cat > "$DESTINO" <<'EOF'
# Firebird server of the shop: a workstation that vanished is noticed within about two minutes.
net.ipv4.tcp_keepalive_time = 60
net.ipv4.tcp_keepalive_intvl = 15
net.ipv4.tcp_keepalive_probes = 4
EOF

if [ "$APLICA" = 1 ]; then
  if ! sysctl -p "$DESTINO" >/dev/null; then
    echo "Los ajustes están en \"$DESTINO\" pero no se han podido aplicar: se aplicarán al reiniciar el equipo." >&2
    exit 1
  fi
  echo "Ajustes aplicados (\"$DESTINO\"); valen también para las conexiones ya abiertas."
fi
