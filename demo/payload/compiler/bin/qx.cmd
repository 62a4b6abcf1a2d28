@echo off
echo Orvane v2.1 compiler (sample): %*
