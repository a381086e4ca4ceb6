% The program's page for a piece converted by musicxml2ly: A4, margins of 110 pixels at 200
% pixels an inch on every side, no indent of the first system; with the report of report.ly.
\include "report.ly"
#(set-default-paper-size "a4")
\paper {
  top-margin = 13.97\mm
  bottom-margin = 13.97\mm
  left-margin = 13.97\mm
  right-margin = 13.97\mm
  indent = 0
}
