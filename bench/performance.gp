# ms a cycle against N for talmorex and LAMMPS (medians) and the divider
# loop (its minimum), from the figures bench/run measured.  gnuplot -e "data='FILE'; out='PNG'" performance.gp
set terminal pngcairo size 900,600 font ",11"
set output out
set logscale xy
set xrange [12:45000]
set xtics (16, 64, 256, 1024, 4096, 16384, 32767)
set format y "10^{%L}"
set grid
set key top left
set xlabel "bodies N"
set ylabel "ms a cycle (a step for LAMMPS)"
set title "All pairs, every cycle: talmorex (UnitR, every frame written) and LAMMPS (coul/cut, MPI)"
plot data using 1:4 with linespoints lw 2 pt 7 title "LAMMPS, MPI on every core", \
     data using 1:2 with linespoints lw 2 pt 5 title "talmorex, its own threads", \
     data using 1:3 with linespoints lw 2 pt 9 title "talmorex, 1 thread", \
     data using 1:5 with lines dt 2 lw 2 title "divider loop x N(N-1), every thread (its minimum)", \
     data using 1:6 with lines dt 3 lw 2 title "divider loop x N(N-1), 1 thread (its minimum)"
