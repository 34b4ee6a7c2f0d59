#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the page's tests from the folder that holds them and node_modules;
# skipped (77) when Chromium, puppeteer-core or the native CLI is missing.
cd "$(dirname "$0")" || exit 1
skip() { echo "web tests skipped: $1"; exit 77; }
command -v chromium > /dev/null || [ -n "$CHROMIUM" ] || skip "no chromium (apt-get install chromium)"
[ -d node_modules/puppeteer-core ] || skip "no puppeteer-core here (scripts/web-test.sh runs npm ci)"
[ -x "$VEXORBIA_CLI" ] || skip "no native vexorbia-cli at '$VEXORBIA_CLI'"
exec node --test --test-concurrency=2 pictures.test.mjs flows.test.mjs
