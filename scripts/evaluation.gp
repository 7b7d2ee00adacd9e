# The evaluation chart, drawn by scripts/evaluate: a bar per player, its mean
# score, with a whisker of one standard deviation over the seeds.
#   data    lines of player, mean score, standard deviation, bar colour (0xRRGGBB)
#   chart   the SVG to write; games, frames: what was played
set terminal svg size 560,300 font "sans,12" background rgb "white"
set output chart
set title sprintf("Mean score, %d seeds of %d frames\n{/*0.85 whiskers: one standard deviation}", games, frames)
set style fill solid 1.0 noborder
set boxwidth 0.55
set offsets 0.6, 0.6, 0, 0
set yrange [0:*]  # a whisker does not reach below 0: no game scores less
set border 3
set xtics nomirror scale 0
set ytics nomirror
set grid ytics lc rgb "#dddddd"
unset key
plot data using 0:2:4:xtic(1) with boxes lc rgb variable, \
     data using 0:($2 > $3 ? $2 - $3 : 0):(0):($2 > $3 ? 2 * $3 : $2 + $3) \
         with vectors heads size screen 0.02, 90 lc rgb "black", \
     data using 0:($2 + $3):(sprintf("%.0f", $2)) with labels offset 0, 0.8
