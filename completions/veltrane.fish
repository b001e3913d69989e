# fish completion for veltrane
complete -c veltrane -s h -l help -d 'Print the usage'
complete -c veltrane -l version -d 'Print the version'
complete -c veltrane -l plain -d 'Plain line-by-line stream on a terminal, for screen readers'
complete -c veltrane -s s -l series -x -a 'E3 E6 E12 E24 E48 E96 E192' -d "The partner's E series"
complete -c veltrane -s n -l candidates -x -d 'The N best partners'
complete -c veltrane -l connect -x -a 'parallel series' -d 'The partner in parallel or in series'
complete -c veltrane -l tolerance -x -d "The partner's tolerance in percent"
complete -c veltrane -l known-tolerance -x -d "The held part's tolerance in percent"
complete -c veltrane -l stock -x -d 'Only these values (a comma list, or @FILE)'
complete -c veltrane -l exclude -x -d 'Leave these values out'
complete -c veltrane -l min-partner -x -d 'The smallest partner'
complete -c veltrane -l max-partner -x -d 'The largest partner'
complete -c veltrane -s f -l format -x -a 'text csv json' -d "The answers' format"
complete -c veltrane -l batch -r -F -d 'Queries a line, from FILE or standard input'
