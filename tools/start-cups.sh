#!/usr/bin/env bash
# Starts the CUPS scheduler (when it is not running) and adds the queue "CorrindelPDF", a
# cups-pdf printer that writes each job as a PDF under /var/spool/cups-pdf/. The printer
# tests print through it. Needs root (or sudo); exits non-zero when CUPS cannot run here.
set -euo pipefail
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  $sudo /usr/sbin/cupsd
  for _ in $(seq 50); do lpstat -r 2>/dev/null | grep -q "is running" && break; sleep 0.1; done
fi
lpstat -r | grep -q "is running"
# Jobs land in one known folder whoever prints them.
conf=/etc/cups/cups-pdf.conf
if ! grep -q '^Out /var/spool/cups-pdf/out$' "$conf"; then
  $sudo sed -i 's|^#*Out .*|Out /var/spool/cups-pdf/out|' "$conf"
  grep -q '^Out /var/spool/cups-pdf/out$' "$conf" || echo 'Out /var/spool/cups-pdf/out' | $sudo tee -a "$conf" >/dev/null
fi
$sudo mkdir -p /var/spool/cups-pdf/out
$sudo chmod 1777 /var/spool/cups-pdf/out
lpstat -p CorrindelPDF >/dev/null 2>&1 ||
  $sudo lpadmin -p CorrindelPDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
lpstat -p CorrindelPDF
