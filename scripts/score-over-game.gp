# The score over the game, drawn by scripts/evaluate: per player the mean score
# second by second over the seeds, in a band of one standard deviation.
#   dir       holds score-PLAYER.dat: lines of second, mean score, standard deviation
#   players   the players, in the order of the colours below
#   chart     the SVG to write; games, frames, perSecond: what was played
set terminal svg size 640,360 font "sans,12" background rgb "white"
set output chart
set title sprintf("Score over the game, mean of %d seeds\n{/*0.85 band: one standard deviation}", games)
set xlabel "seconds played"
set ylabel "score"
set xrange [0:frames / perSecond]
set yrange [0:*]
set border 3
set xtics nomirror
set ytics nomirror
set grid lc rgb "#dddddd"
set key left top
set style fill transparent solid 0.25 noborder
colours = "#3b6ea8 #c0392b #27ae60"
file(i) = sprintf("%s/score-%s.dat", dir, word(players, i))
# A band does not reach below 0: no game scores less.
plot for [i = 1:words(players)] file(i) using 1:($2 > $3 ? $2 - $3 : 0):($2 + $3) \
         with filledcurves lc rgb word(colours, i) notitle, \
     for [i = 1:words(players)] file(i) using 1:2 with lines lw 2 lc rgb word(colours, i) \
         title word(players, i)
