% Added before a piece converted by musicxml2ly: once the pages are set, one line a page on
% the standard error, "PAGE n: first-last first-last ...", with the bars of each system.
\paper {
  #(define (page-post-process layout pages)
     (for-each
       (lambda (page)
         (format (current-error-port) "PAGE ~a:" (ly:prob-property page 'page-number))
         (for-each
           (lambda (line)
             (let ((sys (ly:prob-property line 'system-grob #f)))
               (if (ly:grob? sys)
                   (let* ((cols (ly:grob-array->list (ly:grob-object sys 'columns)))
                          (musical (filter (lambda (c) (not (eq? #t (ly:grob-property c 'non-musical #f)))) cols))
                          (bars (map car (filter pair? (map (lambda (c) (ly:grob-property c 'rhythmic-location #f)) musical)))))
                     (if (pair? bars)
                         (format (current-error-port) " ~a-~a" (apply min bars) (apply max bars)))))))
           (ly:prob-property page 'lines))
         (newline (current-error-port)))
       pages))
}
