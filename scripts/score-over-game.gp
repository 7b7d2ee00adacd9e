# The score over the game, drawn by scripts/evaluate: per player the mean score
# second by second over the seeds, in a band of one standard deviation; on the
# right the baselines again on a scale of their own, since the player's score
# flattens theirs.
#   dir       holds score-PLAYER.dat: lines of second, mean score, standard deviation
#   players   the players, the real one's engines first
#   colours   a colour (0xRRGGBB) for each of them, in the same order
#   baselines those of them drawn again on the right
#   chart     the SVG to write; games, frames, perSecond: what was played
set terminal svg size 800,360 font "sans,12" background rgb "white"
set output chart
file(i) = sprintf("%s/score-%s.dat", dir, word(players, i))
# A baseline's place among the players, for its colour.
place(name) = sum [i = 1:words(players)] (word(players, i) eq name ? i : 0)
baselineFile(i) = sprintf("%s/score-%s.dat", dir, word(baselines, i))

set multiplot title sprintf("Score over the game, mean of %d seeds\n{/*0.85 bands: one standard deviation}", games)
set xlabel "seconds played"
set xrange [0:frames / perSecond]
set yrange [0:*]
set border 3
set xtics nomirror
set ytics nomirror
set grid lc rgb "#dddddd"
set style fill transparent solid 0.25 noborder

# A band does not reach below 0: no game scores less. The scores rise from the
# bottom left, so the top left stays clear for the key.
set key left top
set size 0.62, 0.9
set origin 0, 0
set ylabel "score"
plot for [i = 1:words(players)] file(i) using 1:($2 > $3 ? $2 - $3 : 0):($2 + $3) \
         with filledcurves lc rgb word(colours, i) notitle, \
     for [i = 1:words(players)] file(i) using 1:2 with lines lw 2 lc rgb word(colours, i) \
         title word(players, i)

# The baselines' scores stop rising when they have lost their ships, early, and
# their bands fill the panel's width from there on: the key goes in a line of its
# own above the highest band, a fifth of the panel's height kept free for it.
set size 0.38, 0.9
set origin 0.62, 0
unset ylabel
set title "{/*0.85 the baselines on a scale of their own}" offset 0, -0.5
set key left top horizontal samplen 2
set offsets 0, 0, graph 0.2, 0
plot for [i = 1:words(baselines)] baselineFile(i) using 1:($2 > $3 ? $2 - $3 : 0):($2 + $3) \
         with filledcurves lc rgb word(colours, place(word(baselines, i))) notitle, \
     for [i = 1:words(baselines)] baselineFile(i) using 1:2 with lines lw 2 \
         lc rgb word(colours, place(word(baselines, i))) title word(baselines, i)
unset multiplot
