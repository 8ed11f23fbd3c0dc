#!/usr/bin/env bash
# Installs puppeteer-core, which drives Debian's chromium and firefox-esr for the page's
# whole calls, and pngjs, which reads the pictures the page is compared with, as
# package-lock.json pins them, into a directory of the build tree. No browser is
# downloaded: the tests use the browsers test.sh installs.   install.sh DIRECTORY
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec "$here/../tools/install_from_lock.sh" "$here" "$1" puppeteer-core
