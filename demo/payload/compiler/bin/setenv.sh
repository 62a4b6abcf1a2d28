#!/bin/sh
# Orvane v2.1 environment: source this file.
ORVANE={BASEDIR}
PATH={BASEDIR}/bin:$PATH
export ORVANE PATH
